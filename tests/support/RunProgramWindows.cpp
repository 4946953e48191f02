// RunProgram on Windows: CreateProcessW with the standard handles on files, the command line
// quoted the way CommandLineToArgvW splits it.
#include <cstdio>
#include <cwctype>
#include <string>

#include "platform/WindowsApi.h"
#include "support/RunProgram.h"

namespace tilewerk {

namespace {

std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  // Backslashes count only before a quote: doubled there, and one more for a quote of the text.
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// This process's environment with the entries of env put in place of those of the same name, as
// the block CreateProcessW takes.
std::wstring EnvironmentBlock(const std::vector<std::string>& env) {
  std::vector<std::wstring> entries;
  for (const std::string& e : env) entries.push_back(Widen(e));
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* e = own; *e; e += wcslen(e) + 1) {
    std::wstring entry = e;
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    bool replaced = false;
    for (const std::string& extra : env)
      replaced = replaced || _wcsnicmp(Widen(extra).c_str(), (name + L"=").c_str(), name.size() + 1) == 0;
    if (!replaced) entries.push_back(entry);
  }
  FreeEnvironmentStringsW(own);
  std::wstring block;
  for (const std::wstring& e : entries) block += e + L'\0';
  return block + L'\0';
}

HANDLE Inherited(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const TempDir& scratch,
                     const std::vector<std::string>& env) {
  std::string outPath = scratch.File(".run-out"), errPath = scratch.File(".run-err");
  RunResult result;
  std::wstring commandLine = Quoted(Widen(program));
  for (const std::string& a : args) commandLine += L" " + Quoted(Widen(a));
  std::wstring environment = EnvironmentBlock(env);
  PROCESS_INFORMATION process{};
  DWORD failure = 0;
  bool started = false;
  // Under Wine a start now and then fails while the new process sets itself up (its address space
  // or the service processes); the program has run no step of its own then, so starting it again
  // is safe, and a test must not fail on it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(200 * attempt);
    HANDLE in = Inherited(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = Inherited(WidePath(outPath), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = Inherited(WidePath(errPath), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
              CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                             environment.data(), nullptr, &startup, &process);
    failure = started ? 0 : GetLastError();
    for (HANDLE h : {in, out, err})
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (started) break;
    std::fprintf(stderr, "RunProgram: %s did not start (Windows error %lu)\n", program.c_str(),
                 static_cast<unsigned long>(failure));
  }
  if (!started) {
    result.err = "cannot start " + program + ": Windows error " + std::to_string(failure);
    return result;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) result.status = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ReadPrinted(result, outPath, errPath);
  return result;
}

bool HaveProgram(const std::string& name) {
  wchar_t found[MAX_PATH];
  return SearchPathW(nullptr, Widen(name).c_str(), L".exe", MAX_PATH, found, nullptr) != 0;
}

}  // namespace tilewerk
