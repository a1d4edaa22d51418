// Writes the seed corpus of the XML converter into the folder given.
#include <cstdio>
#include <fstream>
#include <string>

// Writes three documents as seed1 to seed3, covering a DOCTYPE and mixed quotes, script text and
// CDATA, and nested tags of one name with an element left open. Binary mode keeps the \r\n in the
// third as written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const char* seeds[] = {
      "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY y \"z\">]>\n<!-- note -->\n"
      "<list a=\"1\" b='q'>\n<item n=\"it's\">O'Neil</item><e/><f></f>\n</list>\n",
      "<script type=\"t\">if (a < b) x();</script><a q='x \"y\"'/><![CDATA[z]]>",
      "<a><a><b/></a>text\r\nmore</a><c>",
  };
  int n = 0;
  for (const char* s : seeds) std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(++n), std::ios::binary) << s;
  return 0;
}
