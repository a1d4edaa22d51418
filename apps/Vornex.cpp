// The web service: one request per run under CGI, request after request under FastCGI.
#include "VornexStarter.h"

#include <cstdio>
#include <new>

int main() {
  try {
    return quorvel::RunVornex();
  } catch (const std::bad_alloc&) {  // the request's own bounds come first; this is the last resort
    std::fputs("Status: 500 Internal Server Error\r\nContent-Type: text/plain\r\n\r\nout of memory\n", stdout);
    std::fputs("Vornex: out of memory\n", stderr);
    return 1;
  }
}
