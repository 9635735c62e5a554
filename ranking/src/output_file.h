// Files written beside the files read: a written file never replaces an input,
// and never stands half written.
//
//   SameFile(inputFd, "r.txt")         true when r.txt is the input itself
//                                      (one device and inode, through links too)
//   ReplaceFile("p.svg", svg, error)   p.svg holds svg, or keeps what it held
//
// ReplaceFile writes into a new file of the same directory (".p.svg.XXXXXX",
// created with the usual 0666 less the umask) and renames it over the path only
// once every byte is written and synced; on any failure the temporary file is
// removed, the path keeps its old contents, and error is "p.svg: No space left
// on device".  A symbolic link at the path is replaced, not followed.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// Whether fd and path name the same file; false when path does not exist.
bool SameFile(int fd, const std::string& path);
// Whether fd is a regular file and the same file as inputFd: output into the
// file being read.
bool WritesIntoInput(int fd, int inputFd);

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error);

// The write(2) that ReplaceFile calls; tests replace it to make a write fail.
using FileWriteCall = ssize_t (*)(int fd, const void* data, size_t size);
extern FileWriteCall fileWriteCall;
