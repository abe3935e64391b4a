// SANE's own "test" backend, alone in a private configuration folder that
// the test program makes: SANE reads the folder's name once per process, so
// every test of a program shares one folder and rewrites its files.
#pragma once

#include <dlfcn.h>
#include <sane/sane.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TSaneTestBackend {
public:
  static TSaneTestBackend& Instance() {
    static TSaneTestBackend backend;
    return backend;
  }
  // A colour pattern of width by height millimetres; slow: many short, delayed reads.
  void Configure(double widthMm, double heightMm, bool slow = false, int devices = 1) {
    std::string conf = "number_of_devices " + std::to_string(devices) + "\nmode Color\ntest-picture \"Color pattern\"\ntl_x 0.0\ntl_y 0.0\n";
    conf += "br_x " + std::to_string(widthMm) + "\nbr_y " + std::to_string(heightMm) + "\n";
    if (slow) conf += "read-limit true\nread-limit-size 64\nread-delay true\nread-delay-duration 10000\n";
    Write("test.conf", conf);
    Enable(true);
  }
  void Enable(bool on) { Write("dll.conf", on ? "test\n" : "# nothing\n"); }
  ~TSaneTestBackend() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

private:
  TSaneTestBackend() {
    dir_ = std::filesystem::temp_directory_path() / ("sane-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("SANE_CONFIG_DIR", dir_.c_str(), 1);
    KeepBackendLoaded();
  }
  // The backend leaks a reader's buffer at times when a scan is cancelled.
  // SANE unloads it at every sane_exit, before LeakSanitizer reports at the
  // end of the process; kept loaded, the report names it and the sanitizer
  // stage's suppression can match it. The same file the dll backend loads.
  static void KeepBackendLoaded() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&sane_init), &info) || !info.dli_fname) return;
    const std::filesystem::path backend = std::filesystem::path(info.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
    ::dlopen(backend.c_str(), RTLD_NOW | RTLD_NODELETE);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  std::filesystem::path dir_;
};
