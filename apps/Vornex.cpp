// The CGI program: one request per run.
#include "VornexStarter.h"

int main() { return quorvel::RunVornex(); }
