#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SourceAnalysis.h"

namespace quorvel {

// The language server: documents the client has open, the analysis of each program they belong
// to (a project of a .ntr file beside them that lists them, or the file alone), and the answers
// to the client's requests. Messages come in and go out as JSON texts.
class TLanguageServer {
 public:
  using Writer = std::function<void(const std::string& message)>;
  // `readDisk` false: only the client's own texts are read (no project files, no workspace folder)
  explicit TLanguageServer(Writer write, bool readDisk = true) : write_(std::move(write)), readDisk_(readDisk) {}

  // One message from the client.
  void Handle(const std::string& message);
  // A message that could not even be cut from the stream: answered as a parse error.
  void RefuseUnreadable(const std::string& problem);
  // Analyses the programs whose text changed and publishes their diagnostics.
  void PublishChanges();

  bool Exited() const { return exited_; }
  // 0 after shutdown then exit, 1 for an exit without shutdown
  int ExitCode() const { return shutdown_ ? 0 : 1; }

 private:
  using json = nlohmann::json;
  struct Document {
    std::string path;
    std::string text;
    int version = 0;
  };
  // A program: the files read together and what reading them found.
  struct Unit {
    std::vector<std::string> files;
    std::map<std::string, std::vector<std::string>> lines;  // each file's lines as analysed
    SourceAnalysis analysis;
    bool stale = true;
  };
  struct Error {
    int code;
    std::string message;
  };

  json Dispatch(const std::string& method, const json& params, bool& isError);
  void Notify(const std::string& method, json params);
  void Respond(const json& id, json result);
  void RespondError(const json& id, int code, const std::string& message);

  void Open(const json& params);
  void Change(const json& params);
  void Close(const json& params);
  void FilesChanged(const json& params);
  json Definition(const json& params);
  json References(const json& params);
  json DocumentSymbols(const json& params);
  json WorkspaceSymbols(const json& params);
  json Hover(const json& params);
  json Completion(const json& params);

  // The program a file belongs to (its key), analysed afresh when its text changed.
  std::string UnitKey(const std::string& path);
  Unit& Analysed(const std::string& key);
  void MarkStale(const std::string& path);
  void Publish(const std::string& key, Unit& unit);
  // The text of a file: the client's when it is open, else the disk's; false when neither.
  bool TextOf(const std::string& path, std::string& text) const;
  // The place a request names: its file's program, the file and a 1-based line and byte column.
  struct Place {
    Unit* unit;
    std::string path;
    int line, column;
    std::string lineText;
  };
  Place PlaceOf(const json& params);
  json Range(const Unit& unit, const std::string& file, const SourceSpan& span) const;
  json Location(const Unit& unit, const std::string& file, const SourceSpan& span) const;
  const std::string& LineOf(const Unit& unit, const std::string& file, int line) const;

  Writer write_;
  bool readDisk_;
  bool initialized_ = false, shutdown_ = false, exited_ = false;
  std::string root_;  // the workspace's folder, when the client named one
  std::map<std::string, Document> documents_;  // by path
  std::map<std::string, Unit> units_;          // by key: the project file, or the file itself
  std::map<std::string, std::string> unitOf_;  // path -> key
};

// file:///a%20b/c.prl <-> /a b/c.prl; an empty path for what is no file URI.
std::string PathFromUri(const std::string& uri);
std::string UriFromPath(const std::string& path);

}  // namespace quorvel
