// The first step of every run: files left half written by an interrupted run get their old bytes back.
#pragma once

#include <initializer_list>
#include <string>

namespace driver {

// Puts back the old bytes of each path whose journaled write an earlier run left unfinished
// (fileio::restoreInterruptedWrites), saying so on standard error for each file restored.
void restoreInterruptedWrites(std::initializer_list<std::string> paths);

}  // namespace driver
