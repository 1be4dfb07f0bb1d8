#pragma once
// Another stream's bytes through a stream that is no memory stream, as a file is read: readers
// that take bytes in memory in place are driven down their other path.

#include "rtl/RTL.Streams.h"

class TPassThroughStream : public TStream {
 public:
  explicit TPassThroughStream(TStream* AInner) : FInner(AInner) {}
  using TStream::Read;
  using TStream::Write;
  Integer Read(void* Buffer, Integer Count) override { return FInner->Read(Buffer, Count); }
  Integer Write(const void* Buffer, Integer Count) override { return FInner->Write(Buffer, Count); }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override { return FInner->Seek(Offset, Origin); }

 private:
  TStream* FInner;
};
