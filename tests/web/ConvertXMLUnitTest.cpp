/*
 * Checks how XML text becomes Prolog facts, first on TXmlConverter alone and then through queries
 * run by a TPcom. Node identifiers come from a seeded TNodeIds, so a second generator with the
 * same seed, advanced in the same order, gives a test the names to expect. The fixture tests load
 * documents from the data directory by query and compare the answers, joined into one string. The
 * last tests collect printout in a depot and write it to files under size limits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "ConvertXMLUnit.h"
#include "PrologClassUnit.h"
#include "WebFixture.h"

namespace quorvel::testing {
namespace {

// Facts of `xml` converted with ids seeded by 7; "$L", "$K", "$N" and "$M" in `expected` stand
// for the identifiers in the order they are drawn, "|" for CR LF.
struct Converted {
  std::string facts, expected;
  std::vector<std::string> errors;
};
Converted Convert(const std::string& xml, std::string expected) {
  TNodeIds ids(7), replay(7);
  TXmlConverter converter(ids);
  std::string top;
  // Braced initializers run left to right, so XmlToFacts has filled top and the converter's Errors
  // before Errors is copied.
  Converted c{converter.XmlToFacts(xml, top), {}, converter.Errors};
  std::string names[] = {replay.Next(), replay.Next(), replay.Next(), replay.Next()};
  EXPECT_EQ(top, names[0]);
  // The position of a letter is its index in names: "$K" finds 1 and becomes the second identifier
  // drawn. A "$" before some other character finds npos and is copied as it stands.
  const std::string letters = "LKNM";
  for (size_t i = 0; i < expected.size(); ++i) {
    size_t at = i + 1 < expected.size() && expected[i] == '$' ? letters.find(expected[i + 1]) : std::string::npos;
    if (at != std::string::npos) c.expected += names[at], ++i;
    else c.expected += expected[i] == '|' ? std::string("\r\n") : std::string(1, expected[i]);
  }
  return c;
}

TEST(ConvertXml, NodeKinds) {
  // A fact reads as functor(parent functor, tag or text, attributes, content functor). In the
  // first case the children of a share the functor $N, which is a's last argument, and carry a's
  // own functor $L as their first. A self-closing element ends in singleTag, but one written as an
  // empty pair of tags gets a content fact with empty text.
  struct Case {
    const char* xml;
    const char* facts;
  } cases[] = {
      {"<a>one<b/>two</a>", "$L($K,'a',[],$N).|$N($L,'one',[],none).|$N($L,'b',[],singleTag).|$N($L,'two',[],none)."},
      {"<e></e>", "$L($K,'e',[],$N).|$N($L,'',[],none)."},
      {"<img src=\"a.png\" w=10/>", "$L($K,'img',[('src',\"a.png\"),('w',\"10\")],singleTag)."},
      {"<p t=\"it's\">O'Neil</p>", "$L($K,'p',[('t',\"it's\")],$N).|$N($L,'O''Neil',[],none)."},
      {"<!--note--><!-- a b -->", "$L($K,'!--','',commentTag).|$L($K,'!--','a b',commentTag)."},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE html>", "$L($K,'?XML','version = \"1.0\"',pI).|$L($K,'!DOCTYPE','html',docType)."},
      {"<r><s><t>x</t></s>y</r>", "$L($K,'r',[],$N).|$N($L,'s',[],$M).|$M($N,'t',[],"},
      {"<script type=\"t\">if (a < b) x();</script>",
       "$L($K,'script',[('type',\"t\")],$N).|$N($L,'if (a < b) x();',[],none)."},
      {"<a q='x \"y\"'/>", "$L($K,'a',[('q',\"'x \"\"y\"\"'\")],singleTag)."},
      {"<a><a/></a><b/>", "$L($K,'a',[],$N).|$N($L,'a',[],singleTag).|$L($K,'b',[],singleTag)."},
      {"<a><a></a></a>", "$L($K,'a',[],$N).|$N($L,'a',[],$M).|$M($N,'',[],none)."},
  };
  for (const Case& c : cases) {
    Converted r = Convert(c.xml, c.facts);
    // Convert names four identifiers, and the text inside t needs a fifth, so this expectation
    // stops before it and the last text is looked for separately.
    if (std::string(c.xml).rfind("<r>", 0) == 0) {
      EXPECT_EQ(r.facts.substr(0, r.expected.size()), r.expected) << c.xml;  // deeper ids drawn later
      EXPECT_NE(r.facts.find("'y',[],none)."), std::string::npos);
    } else {
      EXPECT_EQ(r.facts, r.expected) << c.xml;
    }
    EXPECT_TRUE(r.errors.empty()) << c.xml << ": " << (r.errors.empty() ? "" : r.errors[0]);
  }
}

TEST(ConvertXml, MalformedDocumentsKeepTheFactsBeforeTheError) {
  struct Case {
    const char* xml;
    const char* message;
    const char* facts;
  } cases[] = {
      {"<a/><![CDATA[x]]><b/>", "unrecognized tag name with leading exclaimation sign ", "$L($K,'a',[],singleTag)."},
      {"<a/>a < b", "Extra < found", "$L($K,'a',[],singleTag).|$L($K,'a',[],none)."},
      {"<a/><>", "Empty tag found: <>", "$L($K,'a',[],singleTag)."},
      {"<a/><1a/>", "The tagName 1a is invalid", "$L($K,'a',[],singleTag)."},
      {"<a/><?php x?>", "unrecognized tag name with leading question sign ", "$L($K,'a',[],singleTag)."},
      {"<a/><?xml x>", "Processing Instruction tag without ending: ?", "$L($K,'a',[],singleTag)."},
      {"<a/><!-- x ->", "Comment tag without ending: --", "$L($K,'a',[],singleTag)."},
      {"<a/><script>x", "</script> tag not found or incorrect", "$L($K,'a',[],singleTag)."},
      {"<a/><script>x</script y", "< and > mis-match", "$L($K,'a',[],singleTag)."},
      {"<a/><b [x>", "bracket [ and ] are not well formed", "$L($K,'a',[],singleTag).|$L($K,'b',[],$N).|$N($L,'',[],none)."},
      {"<a/>x > y", "< and > do not match", "$L($K,'a',[],singleTag).|$L($K,'x|>|y',[],none)."},
      {"<a>x</b>", "Open and close tags mis-match", "$L($K,'a',[],$N).|$N($L,'',[],none).|$L($K,'x',[],none)."},
  };
  for (const Case& c : cases) {
    Converted r = Convert(c.xml, c.facts);
    ASSERT_FALSE(r.errors.empty()) << c.xml;
    EXPECT_EQ(r.errors[0], c.message) << c.xml;
    // Just a prefix is compared: what the converter writes after the expected facts is left open.
    EXPECT_EQ(r.facts.substr(0, r.expected.size()), r.expected) << c.xml;
  }
}

TEST(ConvertXml, TagTokens) {
  TNodeIds ids(1);
  TXmlConverter converter(ids);
  // Without the C++ escapes, b is 'x\'y', where the backslash keeps the inner quote from closing
  // the value; c is "a'"'b", where a double quote between single quotes does not close it; in d
  // the apostrophe belongs to an unquoted word. The list ends with an empty token after ">".
  EXPECT_EQ(converter.TokenizeTag("<a b='x\\'y' c=\"a'\"'b\" d=it's>"),
            (std::vector<std::string>{"<", "a", "b", "=", "'x\\'y'", "c", "=", "\"a'\"'b\"", "d", "=", "it's", ">", ""}));
  EXPECT_EQ(converter.TokenizeTag("<!DOCTYPE x [y [z]]>"), (std::vector<std::string>{"<", "!DOCTYPE", "x", "[y [z]]", ">", ""}));
  EXPECT_TRUE(converter.Errors.empty());
  // The ">" comes while the square bracket is still open, so the bracket token is cut there and an
  // error recorded, yet the remaining text is still split.
  EXPECT_EQ(converter.TokenizeTag("<!DOCTYPE x [<!ENTITY y>]>"),
            (std::vector<std::string>{"<", "!DOCTYPE", "x", "[<!ENTITY y", ">", "]", ">", ""}));
  EXPECT_EQ(converter.Errors, std::vector<std::string>{"bracket [ and ] are not well formed"});
}

struct XmlBuiltins : ::testing::Test {
  ServiceDir dir;
  TPcom pcom;
  std::vector<std::string> answers;
  XmlBuiltins() {
    pcom.OnAnswersReady = [this](void*, int code, int, const std::string& r, const std::string& p) {
      // One event reads "code:answer|printout". The codes seen here are 1 for an answer, 2 for a
      // query without one and 3 for an error.
      answers.push_back(std::to_string(code) + ":" + r + "|" + p);
    };
    pcom.Open();
    pcom.SetDataDir((dir.root / "data").string());
    // Must come before the first document is loaded; that document then gets the names that a
    // test's replay(7) draws.
    pcom.NodeIds = TNodeIds(7);
    // The queries need built-in predicates alone, but a component without a loaded program answers
    // a query with an error.
    pcom.LoadProgram(dir.WriteProgram("p.Prolog", "first(X) :- X = 1.\n"));
  }
  std::string Run(const std::string& query) {
    answers.clear();
    pcom.RunQuery(query);
    std::string all;
    for (const std::string& a : answers) all += a + "\n";
    return all;
  }
};

TEST_F(XmlBuiltins, LoadedDocumentsBecomeFacts) {
  dir.WriteFile(dir.root / "data" / "doc.xml", "<list>\n<item n=\"1\">one</item>\n</list>\n");
  TNodeIds replay(7);
  std::string top = replay.Next(), link = replay.Next(), list = replay.Next(), item = replay.Next();
  EXPECT_EQ(Run("?- loadXML2Prolog('doc.xml', R, S)."), "1:R = \"" + top + "\"\r\nS = 1\r\n|\n");
  EXPECT_EQ(Run("?- " + top + "(K, D, A, C)."), "1:K = " + link + "\r\nD = 'list'\r\nA = []\r\nC = " + list + "\r\n|\n");
  // A single answer comes back, so the line breaks between the tags of the document made no facts
  // of their own.
  EXPECT_EQ(Run("?- " + list + "(" + top + ", D, A, C), " + item + "(" + list + ", T, [], none)."),
            "1:D = 'item'\r\nA = [('n', \"1\")]\r\nC = " + item + "\r\nT = 'one'\r\n|\n");

  EXPECT_EQ(Run("?- loadXML2Prolog('missing.xml', R, S)."), "1:R = \"\"\r\nS = 0\r\n|\n");
  // The file exists, so S = 0 comes from the path leaving the data directory and not from a
  // missing file.
  dir.WriteFile(dir.root / "secret.xml", "<a/>");
  EXPECT_EQ(Run("?- loadXML2Prolog('../secret.xml', R, S)."), "1:R = \"\"\r\nS = 0\r\n|\n");
  EXPECT_EQ(Run("?- loadXML2Prolog(doc, R, S)."), "2:|\n");
}

TEST_F(XmlBuiltins, LongFactsAreSplitIntoLines) {
  std::string text;
  // Sixty words make 10 * 7 + 50 * 8 = 470 characters, which must come back from the loaded fact
  // in one piece.
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + ", ";
  dir.WriteFile(dir.root / "data" / "long.xml", "<t>" + text + "</t>");
  TNodeIds replay(7);
  std::string top = replay.Next(), link = replay.Next(), content = replay.Next();
  EXPECT_EQ(Run("?- loadXML2Prolog('long.xml', R, S), " + content + "(" + top + ", T, [], none), print(T)."),
            "1:R = \"" + top + "\"\r\nS = 1\r\nT = '" + TrimControls(text) + "'\r\n|" + TrimControls(text) + "\n");
}

TEST_F(XmlBuiltins, Depot) {
  auto file = [&](const char* name) {
    std::ifstream in(dir.Data(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // Between bringUpDepot and the dump, printout goes to the depot, so "a" is absent from the
  // answer and found in the file.
  EXPECT_EQ(Run("?- print(before), nl, bringUpDepot(\"k\"), print(a), nl, dumpDepot2File(\"k\", 'out.txt', S), "
                "print(after), nl."),
            "1:S = 1\r\n|before\r\nafter\r\n\n");
  EXPECT_EQ(file("out.txt"), "a\r\n");
  // A dump under a name that is not open gives 0 and leaves depot k as it was, so the second dump
  // still writes b.
  EXPECT_EQ(Run("?- bringUpDepot('k'), print(b), nl, dumpDepot2File('other', 'out.txt', S), "
                "dumpDepot2File('k', 'out.txt', T)."),
            "1:S = 0\r\nT = 1\r\n|\n");
  EXPECT_EQ(file("out.txt"), "b\r\n");
  EXPECT_EQ(Run("?- bringUpDepot('k'), dumpDepot2File('k', '../escape.txt', S)."), "1:S = 0\r\n|\n");
  EXPECT_FALSE(std::filesystem::exists(dir.root / "escape.txt"));
  EXPECT_EQ(Run("?- bringUpDepot('k'), print(c), nl, dumpDepot2File('k', 'out.txt', 1)."), "2:|\n");
}

TEST_F(XmlBuiltins, DumpsKeepWithinTheirBounds) {
  pcom.SetDumpLimits(10, 25);
  dir.WriteFile(dir.root / "data" / "other.txt", "0123456789");  // 10 of the directory's 25 bytes
  struct Case {
    const char* text;
    const char* answer;
    const char* error;
  } cases[] = {
      {"'12345678'", "1:S = 1\r\n|\n", ""},  // 10 bytes with the line end
      {"'123456789'", "3:|\n", "Error: dumpDepot2File would write a file longer than 10 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string("?- bringUpDepot('k'), print(") + c.text + "), nl, dumpDepot2File('k', 'out.txt', S)."),
              c.answer);
    EXPECT_EQ(pcom.FLastError, c.error);
  }
  // The old out.txt does not count against its replacement: 10 + 10 = 20 bytes fit in 25, where 10
  // + 10 + 10 would not.
  EXPECT_EQ(Run("?- bringUpDepot('k'), print(abcdefgh), nl, dumpDepot2File('k', 'out.txt', S)."), "1:S = 1\r\n|\n");
  // A new file does add to the total: 20 + 10 = 30 bytes exceed 25.
  EXPECT_EQ(Run("?- bringUpDepot('k'), print(abcdefgh), nl, dumpDepot2File('k', 'new.txt', S)."), "3:|\n");
  EXPECT_EQ(pcom.FLastError, "Error: dumpDepot2File would fill the data directory past 25 bytes");
  EXPECT_FALSE(std::filesystem::exists(dir.Data("new.txt")));
}

}  // namespace
}  // namespace quorvel::testing
