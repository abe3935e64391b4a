// The background builder of a thumbnail view: one thread per view walks the
// entries without a thumbnail, asks the host for each picture, shrinks it
// into the box and stores it as JPEG; the visible entries come first. It
// talks to the view only through its host's posted requests.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "catalogue/ThumbList.h"
#include "catalogue/ThumbPicture.h"

class ThumbThread;

// What the builder needs of its view. Post* and Ended are called on the
// builder thread and must hand the request to the user-interface thread;
// GetImage runs on the builder thread.
struct TThumbThreadHost {
  virtual ~TThumbThreadHost() = default;
  // The layout as it stands when the builder starts.
  virtual TThumbGrid BuilderGrid() const = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual void PostRepaint() = 0;
  virtual void PostProgress(int percent) = 0;
  virtual bool WantsProgress() const = 0;
  // False when no handler is assigned: the unchanged source picture is used.
  virtual bool GetImage(ThumbThread& sender, TThumbPicture& image, const std::string& fileName,
                        std::string& comment, TDateTime& date, int& width, int& height) = 0;
  virtual void Ended() = 0;
};

struct TThumbBuildSettings {
  int ThumbSizeW = 112, ThumbSizeH = 84;
  int JPEGComp = 80;
  bool Sharpen = true;
  bool SmartUpdate = false;
};

class ThumbThread {
 public:
  ThumbThread(TThumbList& list, TThumbThreadHost& host, TThumbBuildSettings settings);
  ~ThumbThread();  // terminates and waits
  ThumbThread(const ThumbThread&) = delete;
  ThumbThread& operator=(const ThumbThread&) = delete;

  void Start();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Waits for the end of the thread body.
  void WaitFor();
  bool Finished() const { return finished_; }

 private:
  void Execute();
  void BuildEntry(int index, const TThumbGrid& grid);

  TThumbList& list_;
  TThumbThreadHost& host_;
  TThumbBuildSettings settings_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
  TThumbPicture source_, target_;
  int doneCount_ = 0;
  int lastPercent_ = 0;
  int sinceRepaint_ = 0;
};
