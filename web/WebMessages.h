/*
 * Holds fixed wording for error replies: two functions build a std::string around a file path, and
 * the rest are constant C strings. Being inline, each can sit in a header included by several
 * sources and still be one definition.
 */
#pragma once
#include <string>

// The web service's own messages, exactly as clients receive them.
namespace quorvel::webmsg {

inline std::string CapFileMissing(const std::string& path) { return "Error: Cap file \"" + path + "\" does not exit"; }
// The path goes in unchanged between double quotes, so "data/a" gives: Error: "data/a" might be
// corrupted.
inline std::string CapFileCorrupted(const std::string& path) { return "Error: \"" + path + "\" might be corrupted"; }
inline const char* const CapFileNotLoaded = "Error: Cap file is not loaded";
inline const char* const ParenthesisNotPaired = "Error: Parenthesis marks are not paired.";
inline const char* const BracketMarksNotPaired = "Error: Bracket marks are not paired.";
inline const char* const SentenceEndMissing = "Error: A sentence end mark is missing.";
inline const char* const CommentNotClosed = "Error: Closing marks of the comment are missing.";
inline const char* const QueryOutOfTime = "Error: the query ran out of time";

inline const char* const WrongFileName = "wrong file name, please use Vornex.exe";
inline const char* const ParenthesesNotPaired = "parentheses ( and ) are not paired";
inline const char* const BracketNotPaired = "bracket [ and ] are not paired";
// The leading space means the offending text goes in front. Joining with + needs a std::string on
// one side, since two C strings cannot be added.
inline const char* const NotBeginWithQuery = " does not begin with ?-";
inline const char* const NoPeriod = "The query is not ended with a period";
inline const char* const FileDoesNotExist = " does not exit.";
// Spaces at both ends leave room for text before and after.
inline const char* const CannotLoad = " cannot load ";
inline const char* const QueryProcessError = "error occurs in query process";
inline const char* const NoAnswer = "the query gave no answer";
inline const char* const BadCharacterReference = "myQuery holds an & that begins no character reference";
inline const char* const NotFound = "no action for this path";

}  // namespace quorvel::webmsg
