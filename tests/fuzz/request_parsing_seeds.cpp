// Writes the seed corpus of request parsing into the folder given: method, content
// type, query string, body, Accept and Origin, separated by NUL bytes.
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const std::string seeds[] = {
      std::string("GET\0\0myPrologFile=demo.Prolog&myQuery=%3F-%20member(X%2C%20%5Ba%5D).\0", 69),
      std::string("POST\0application/x-www-form-urlencoded\0\0myQuery=%3F-+p(%26amp%3B%2C+%26%2397%3B).+%25+c", 87),
      std::string("POST\0multipart/form-data; boundary=XyZ\0\0--XyZ\r\nContent-Disposition: form-data; "
                  "name=\"myQuery\"\r\n\r\n?- p('a b', \"c\"\"d\"), (q ; r). /* x */\r\n--XyZ--\r\n", 145),
      std::string("GET\0\0format=json&limit=2&offset=1&myPrologFile=demo.Prolog&myQuery=%3F-%20p(X).\0\0"
                  "application/json\0http://a.test", 111),
      std::string("OPTIONS\0\0\0\0\0http://b.test", 25),
  };
  int n = 0;
  for (const std::string& s : seeds) std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(++n), std::ios::binary) << s;
  return 0;
}
