#ifndef VEXIL_UTIL_OUTPUTFILE_H
#define VEXIL_UTIL_OUTPUTFILE_H

#include <vector>

// An output file that is either written whole or left as it was: nothing the
// program did not create is ever removed or cut short.

// Checks, before any work, that output may be written: it must not name the
// input file (same device and inode, whatever the spelling; "-" is the
// standard input), nor a directory,
// nor an existing file that is read-only, nor a loop of symbolic links.
// Reports "cannot write PATH: why" and returns false otherwise.
bool checkOutputPath(const char* output, const char* input);

// True when the two paths name one file: the same device and inode, or for a
// file not yet there, the same name in the same directory once symbolic links
// are followed.
bool sameFile(const char* a, const char* b);

// True when path names the regular file the standard input reads, which an
// output written over it would replace while it is read.
bool isStandardInputFile(const char* path);

// Writes bytes to a temporary file ".NAME.vexil-tmp.PID" beside the output and
// renames it over the output once it is written, flushed and closed; an
// existing file keeps its permissions, a new one gets those the umask leaves.
// A symbolic link, dangling or not, is written through to the file it names.
// An existing output that is not a regular file (a device, a FIFO) is written
// in place. SIGINT, SIGTERM and SIGHUP remove the temporary file before they
// end the process. On failure reports "cannot write PATH: why", removes the
// temporary file and returns false. The caller ignores SIGXFSZ, so that a
// file-size limit is a write error rather than the end of the process.
bool writeOutputFile(const char* output, const std::vector<unsigned char>& bytes);

// Removes the temporary file of a writeOutputFile under way, if any: for a
// run that another thread ends (the memory watcher). Allocates nothing.
void removePendingTemporary();

// Flushes the standard output; when anything written to it was lost, reports
// "cannot write the standard output" and returns false.
bool flushStandardOutput();

#endif
