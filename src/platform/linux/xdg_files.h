// The program's files on Linux.
//
// Real: ORV.ini and DidWarn.flg in $XDG_CONFIG_HOME/orvella, status.txt, ClassName.txt and
// BadClasses.txt in $XDG_STATE_HOME/orvella (see pure/xdg.h), the folders made when first
// written (readable by the user alone). A write replaces the whole file in one step: the
// new content goes to a new file beside it, is flushed to the disk (fsync), and is renamed
// over the old one, and the folder is flushed too, so that a crash or a power cut at any
// moment leaves the old or the new content, never a part. Appending adds at the end. The
// content is written as it is given (the program writes CR LF line ends, UTF-8).
// Emulated: nothing. Lacks: files other than the program's own (their names are refused).
#pragma once

#include <optional>
#include <string>

#include "platform/linux/pure/xdg.h"

namespace orv::lin {

// Replaces the whole file at `path` as described above; false (and the reason) when it could
// not be done, and the file then holds what it held.
bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string* error);
// Makes the folder and its missing parents (mode 0700 for new ones).
bool MakeFolders(const std::string& path);

class ProgramFiles {
 public:
  // The folders from the environment ($XDG_CONFIG_HOME, $XDG_STATE_HOME, $HOME, the
  // password database); nullopt when no home folder is known.
  static std::optional<ProgramFiles> FromEnvironment();
  explicit ProgramFiles(XdgDirs dirs) : dirs_(std::move(dirs)) {}

  const XdgDirs& Dirs() const { return dirs_; }
  std::optional<std::string> PathOf(const std::string& name) const;
  bool Exists(const std::string& name) const;
  std::optional<std::string> Read(const std::string& name) const;
  bool Write(const std::string& name, const std::string& content, std::string* error = nullptr) const;
  bool Append(const std::string& name, const std::string& content) const;

 private:
  XdgDirs dirs_;
};

}  // namespace orv::lin
