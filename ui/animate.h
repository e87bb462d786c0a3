// Animation control: shows a series of frames one after another, as the search does while it runs.
#pragma once

#include <QLabel>
#include <QTimer>
#include <vector>

class TAnimate : public QLabel {
  Q_OBJECT

 public:
  TAnimate(QWidget* parent, const QString& name);

  // The frames, counted from 1; the first one is shown at rest.
  void SetFrames(std::vector<QPixmap> frames);
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  // Plays frames from..to; repeat 0 repeats until Stop, otherwise that many rounds.
  void Play(int from, int to, int repeat);
  void Stop();
  bool Active() const { return timer_.isActive(); }
  int CurrentFrame() const { return current_; }

 private:
  void ShowFrame(int frame);
  void Next();
  std::vector<QPixmap> frames_;
  QTimer timer_;
  int from_ = 1;
  int to_ = 1;
  int roundsLeft_ = 0;
  int current_ = 1;
};

// The frames of the search animation: a magnifying glass passing over a stack of file cards.
std::vector<QPixmap> FindFileFrames();
