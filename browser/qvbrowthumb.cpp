// Mapping between a scroll-bar position on 0 .. Scale and an index entry. The index only knows
// approximate positions, so the entry for a position is found by bisection over positions, each
// candidate checked by mapping it back.
#include <cstdlib>

#include "browser/qvbrow.h"
#include "engine/opframe.h"

namespace {

// Margin added to the scale so that the first and last few entries do not crowd the ends of the
// bar: the fewer entries per step of the bar, the wider the margin.
uint16_t ThumbMargin(uint16_t scale, int32_t count) {
  const uint16_t q = static_cast<uint16_t>(scale / count);
  auto part = [scale](uint16_t d) -> uint16_t {
    const uint16_t inner = static_cast<uint16_t>(scale / d);
    return inner == 0 ? 2 : static_cast<uint16_t>(scale / inner);
  };
  uint16_t e = 2;
  if (q == 1)
    e = part(4);
  else if (q == 2)
    e = part(8);
  else if (q <= 4 && q >= 3)
    e = part(10);
  else if (q >= 5 && q <= 10)
    e = part(25);
  else if (q >= 11 && q <= 20)
    e = part(50);
  else if (q >= 21 && q <= 25)
    e = scale;
  else if (q >= 26 && q <= 33)
    e = static_cast<uint16_t>(2 * scale);
  else if (q > 33)
    e = static_cast<uint16_t>(4 * scale);
  if (e < 2) e = 2;
  return static_cast<uint16_t>(e & ~1u);
}

struct ThumbProbe {
  IFDKeyStr Key;
  int32_t Ref = 0;
  uint16_t P = 0;  // position asked for
  uint16_t B = 0;  // position the entry found maps back to
};

int Distance(uint16_t a, uint16_t b) {
  return std::abs(static_cast<int>(a) - static_cast<int>(b));
}

}  // namespace

int TKBrowser::ThumbPosition(uint16_t& pos, uint16_t scale, int32_t ref, const IFDKeyStr& key) {
  pos = 0;
  const int l = Lock();
  if (l != 0) return l;
  const int32_t n = DB->IndexKeyCount(KeyNr);
  if (IFDResult == 0 && n >= 2) {
    const uint16_t e = ThumbMargin(scale, n);
    // A wide margin on a large scale would wrap around 16 bits; the widest scale is used instead.
    const uint16_t wide = scale + e > 65535 ? 65535 : static_cast<uint16_t>(scale + e);
    DB->IndexKeyPosition(KeyNr, pos, wide, key, ref);
    if (IFDResult == 0) {
      pos = pos <= e / 2 ? 0 : static_cast<uint16_t>(pos - e / 2);
      if (pos > scale) pos = scale;
    }
  }
  return Unlock();
}

int TKBrowser::ThumbForKey(uint16_t& pos, uint16_t scale, int32_t ref, const IFDKeyStr& key) {
  const int r = ThumbPosition(pos, scale, ref, key);
  Valid = r == 0;
  return r;
}

int TKBrowser::BisectThumb(uint16_t pos, uint16_t scale, int32_t& ref, IFDKeyStr& key) {
  ThumbProbe low;
  ThumbProbe high{HighSentinel(IFDKeyStr()), kHighSentinelRef, scale, scale};
  ThumbProbe probe;
  probe.P = static_cast<uint16_t>(scale / 2);
  for (;;) {
    DB->IndexKeyAtPosition(KeyNr, probe.P, scale, probe.Key, probe.Ref);
    if (IFDResult != 0) return IFDResult;
    const int l = ThumbPosition(probe.B, scale, probe.Ref, probe.Key);
    if (l != 0) return l;
    if (probe.B == pos) break;
    (probe.B > pos ? high : low) = probe;
    if ((low.Key == high.Key && low.Ref == high.Ref) || low.B == high.B) break;
    probe.P = static_cast<uint16_t>((low.P + high.P) / 2);
    if (probe.P == low.P || probe.P == high.P) {
      // No position left between the two: the nearest of the three wins.
      ThumbProbe best = probe;
      if (Distance(low.B, pos) < Distance(best.B, pos)) best = low;
      if (Distance(high.B, pos) < Distance(best.B, pos)) best = high;
      probe = best;
      break;
    }
  }
  key = probe.Key;
  ref = probe.Ref;
  return 0;
}

int TKBrowser::KeyForThumb(TKBrowserOwner& owner, uint16_t pos, uint16_t scale, int32_t& ref,
                           IFDKeyStr& key) {
  int r = 0;
  if (pos == 0 || pos >= scale) {
    // The ends of the bar are the ends of the whole index, whatever the key range.
    if (pos == 0)
      StartProbe(IFDKeyStr(), 0);
    else
      StartProbe(HighSentinel(IFDKeyStr()), kHighSentinelRef);
    r = FindValidKey(owner, *Probe, pos == 0 ? 1 : -1);
    if (r == 0) {
      key = Probe->Key;
      ref = Probe->Ref;
    }
  } else {
    key.Clear();
    ref = 0;
    r = Lock();
    if (r == 0) {
      const int b = BisectThumb(pos, scale, ref, key);
      const int u = Unlock();
      r = b != 0 ? b : u;
    }
  }
  Valid = r == 0;
  return r;
}
