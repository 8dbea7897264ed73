// Faults that would otherwise end a run silently, or leave a temporary file behind.
#pragma once

#include <cstddef>

namespace fileio {

// Called before any input is mapped or any output written (more calls change nothing):
// - SIGXFSZ is ignored, so that a write past the file size limit fails like any other write;
// - SIGBUS inside the mapped input (the file was cut short by another process) prints
//   "Error: Input file changed while it was read", removes the temporary file and exits with 1;
// - SIGINT, SIGTERM and SIGHUP, unless the process was started with them ignored, remove the
//   temporary file and then end the process as the signal would have.
// On Windows, where an input is read rather than mapped, Ctrl+C, Ctrl+Break and a closed console
// remove the temporary file before the process ends.
void guardProcess();

// The mapped input, where a SIGBUS means that the file shrank; empty for none.
void setMappedInput(const void* start, std::size_t size);

// The temporary file to remove when the run is ended by one of the signals above; null for none.
// The string must stay valid until it is unregistered.
void setTemporaryFile(const char* path);

// Holds the termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT; on Windows Ctrl+C) from the
// moment a replacement commits: once the file is in place, the run ends with its success line
// and status 0. releaseTermination() lets them through again when the commit has failed.
void holdTermination();
void releaseTermination();

// Keeps the termination signals off the calling thread for good, so that a worker thread never
// takes one: they reach the main thread, whose holdTermination() then holds them. Nothing to do on
// Windows, where a console event is handled on a thread of its own.
void keepTerminationOff();

}  // namespace fileio
