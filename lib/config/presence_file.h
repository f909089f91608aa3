// The presence file of a run: <APPLICATION><1..999>.usr in the working folder, two lines
//   dd/mm/yyyy hh:mm:ss <computer>/<account>      (ended by CR LF)
//   (<network name of the executable's drive>) <full path of the executable>   (no line end)
// held open with a shared open for the whole run (share_mode.h), so that another program's
// exclusive open of it is refused while the run lives: that is how the active-run count tells
// a live run from a file left behind by a run that died.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/files.h"
#include "platform/runtime/date.h"

namespace cfg {

// The two lines, byte for byte. The year always has four digits, whatever the date format.
std::string presenceFileText(rt::Date day, std::string_view time, std::string_view computer,
                             std::string_view account, std::string_view remoteName,
                             std::string_view executable);

class PresenceFile {
 public:
  // Creates and holds a presence file for `application` in the working folder. A name whose
  // file is held by a live run is never reused (another number is drawn); a file left behind
  // by a dead run is emptied and taken over. Returns false when no file could be created.
  bool create(std::string_view application, std::string_view content);
  // After a failed create, name() is the first name drawn and nothing is held.
  // Deletes the file while still holding it, then lets it go. Safe to call twice.
  void release();
  bool held() const { return file_.isOpen(); }
  const std::string& name() const { return name_; }

 private:
  os::File file_;
  std::string name_;
};

}  // namespace cfg
