/*
 * Plays a list of pixmaps in a label on a 70 ms timer. SetFrames stores the frames and shows the
 * first. Play clamps the range and starts the timer, and each tick calls Next, which steps forward
 * or wraps back to the start of the range. Stop halts the timer and shows frame 1 again.
 * FindFileFrames draws 23 frames of a glass circling over three stacked cards.
 */
#include "ui/animate.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

TAnimate::TAnimate(QWidget* parent, const QString& name) : QLabel(parent) {
  setObjectName(name);
  timer_.setInterval(70);
  connect(&timer_, &QTimer::timeout, this, [this] { Next(); });
}

void TAnimate::SetFrames(std::vector<QPixmap> frames) {
  frames_ = std::move(frames);
  if (!frames_.empty()) resize(frames_.front().size());
  ShowFrame(1);
}

void TAnimate::ShowFrame(int frame) {
  current_ = frame;
  if (frame >= 1 && frame <= FrameCount()) setPixmap(frames_[static_cast<size_t>(frame - 1)]);
}

void TAnimate::Play(int from, int to, int repeat) {
  // The range is clamped into 1..FrameCount, with `to` never below `from`. For example, Play(5,
  // 99, 0) with 23 frames plays 5..23. With no frames, both ends become 1.
  from_ = std::clamp(from, 1, std::max(FrameCount(), 1));
  to_ = std::clamp(to, from_, std::max(FrameCount(), 1));
  roundsLeft_ = repeat;
  ShowFrame(from_);
  timer_.start();
}

void TAnimate::Stop() {
  timer_.stop();
  ShowFrame(1);
}

void TAnimate::Next() {
  if (current_ < to_) {
    ShowFrame(current_ + 1);
    return;
  }
  // With repeat 0 this test never passes, so the play loops until Stop. With repeat 2, the first
  // round's end leaves 1 and wraps, and the second round's end reaches 0 and stops on its last
  // frame.
  if (roundsLeft_ > 0 && --roundsLeft_ == 0) {
    timer_.stop();
    return;
  }
  ShowFrame(from_);
}

std::vector<QPixmap> FindFileFrames() {
  std::vector<QPixmap> frames;
  for (int i = 0; i < 23; ++i) {
    QPixmap pm(80, 50);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    for (int card = 0; card < 3; ++card) {
      p.setPen(QColor(90, 90, 90));
      p.setBrush(QColor(255, 244, 200));
      p.drawRect(10 + card * 4, 18 - card * 4, 44, 28);
    }
    // The angle runs one full turn over the 23 frames, moving the glass's centre on an ellipse of
    // radii 16 and 8 around (40, 26).
    const double angle = 2 * M_PI * i / 23.0;
    const QPointF centre(40 + 16 * std::cos(angle), 26 + 8 * std::sin(angle));
    p.setPen(QPen(QColor(60, 40, 20), 4));
    p.drawLine(centre + QPointF(7, 7), centre + QPointF(15, 15));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(180, 220, 255, 160));
    p.drawEllipse(centre, 9, 9);
    frames.push_back(pm);
  }
  return frames;
}
