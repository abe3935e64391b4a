// SANE's own "test" backend, alone in a private configuration folder that
// the test program makes: SANE reads the folder's name once per process, so
// every test of a program shares one folder and rewrites its files.
#pragma once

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
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  std::filesystem::path dir_;
};
