// Child processes, files, the environment and standard output on Windows,
// with text converted between the program's UTF-8 and Windows' UTF-16.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/os/system.h"
#include "src/os/win32/win32_owners.h"

namespace vistrel::win32 {

std::wstring toWide(const std::string& text);
// The number in decimal digits. Not std::to_wstring, which brings the wide
// printf family (about 11 KB) into the program for this alone.
std::wstring decimalWide(unsigned long long value);
std::string toUtf8(const std::wstring& text);

std::string getEnv(const std::string& name);
std::vector<std::string> environment();
std::optional<std::string> findSystemProgram(const std::string& program);
bool launchProcess(const std::string& programPath, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::function<bool()>& keepWaiting);
std::unique_ptr<ChildProcess> startPipedProcess(const std::string& programPath, const std::vector<std::string>& args,
                                                const std::vector<std::string>& environment);
bool readFile(const std::string& path, std::string* contents, std::size_t maxBytes);
void removeStaleTemporaries(const std::string& path);
bool pathExists(const std::string& path);
void createDirectories(const std::string& path);
bool writeFile(const std::string& path, const std::string& contents);
bool replaceFileAtomically(const std::string& path, const std::string& contents);
std::unique_ptr<AppendFile> openForAppend(const std::string& path);
std::vector<std::optional<bool>> loopbackClientsAreThisUser(const std::vector<LoopbackConnection>& connections);
void writeStdHandle(DWORD which, const std::string& text);

}  // namespace vistrel::win32
