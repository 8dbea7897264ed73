// What the file of a trusted journal gets: its old bytes back, its new bytes kept, or its journal set aside.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "JournalRecord.h"
#include "fileIdentity.h"
#include "notice.h"

namespace fileio {

// What a look for the journal of a file found and did.
enum class Recovery {
    NONE,      // no journal of this file, or one that is done with (a notice said so)
    RESTORED,  // the old bytes are the file's content again, and the journal is gone
    FAILED,    // an interrupted write that could not be undone: the reason says why
};

// The platform's steps on one file and its journal, as applyJournal uses them:
//   bool writable() const;                  whether the file is open for writing
//   bool putBack(std::string_view content); writes the old bytes back over `content`
//   bool removeJournal();
//   void setAside(const std::string& why);  renames the journal aside and says so
//   std::string error() const;              what the last failed step reported
//   std::string journalPath, filePath;      for the notices
template <class Steps>
concept JournalSteps = requires(Steps steps, const Steps& constant, std::string_view content, const std::string& why) {
    { constant.writable() } -> std::same_as<bool>;
    { steps.putBack(content) } -> std::same_as<bool>;
    { steps.removeJournal() } -> std::same_as<bool>;
    steps.setAside(why);
    { constant.error() } -> std::same_as<std::string>;
};

// Acts on `record`, a trusted journal of the file whose identity is now `current` and whose
// content is `content`. FAILED sets `reason`.
template <JournalSteps Steps>
Recovery applyJournal(const JournalRecord& record, const FileId& current, std::string_view content, Steps& steps,
                      std::string& reason) {
    if (record.identity() != current) {
        steps.setAside("has been replaced since the interrupted run that left it");
        return Recovery::NONE;
    }
    switch (record.stateOf(content)) {
    case JournalRecord::State::OLD:
        break;
    case JournalRecord::State::NEW:
        if (steps.removeJournal())
            notice("Removed the journal '" + steps.journalPath + "': '" + steps.filePath +
                   "' holds all the new bytes of the interrupted run that left it");
        return Recovery::NONE;
    case JournalRecord::State::PARTIAL:
        if (!steps.writable()) {
            reason = "the file cannot be written";
            return Recovery::FAILED;
        }
        if (!steps.putBack(content)) {
            reason = "the old bytes cannot be written back (" + steps.error() + ")";
            return Recovery::FAILED;
        }
        break;
    case JournalRecord::State::CHANGED:
        steps.setAside("has changed since the interrupted run that left it");
        return Recovery::NONE;
    }
    // A journal that stays would be applied again by every run, and set aside once the file changes.
    if (!steps.removeJournal()) {
        reason = "the journal cannot be removed (" + steps.error() + ")";
        return Recovery::FAILED;
    }
    return Recovery::RESTORED;
}

// The notice for what lies at a journal's name and is not this file's journal.
inline void noticeIgnored(const std::string& journalPath, const std::string& filePath, const std::string& why) {
    notice("Ignored '" + journalPath + "', which is not a journal of '" + filePath + "': " + why);
}

// The notices for a journal set aside under `keptPath`, or left in place when it cannot be (`error`).
inline void noticeSetAside(const std::string& journalPath, const std::string& keptPath, const std::string& filePath,
                           const std::string& why) {
    notice("Set the journal '" + journalPath + "' aside as '" + keptPath + "': '" + filePath + "' " + why);
}
inline void noticeLeftInPlace(const std::string& journalPath, const std::string& filePath, const std::string& why,
                              const std::string& error) {
    notice("Left the journal '" + journalPath + "' in place: '" + filePath + "' " + why +
           ", and the journal cannot be set aside (" + error + ")");
}

}  // namespace fileio
