#pragma once
// The records both sides of the table view benchmark show: 100,000 tracks in 5,000 albums of 20,
// ten albums an artist, each with a numeric key.

#include <string>

namespace tableviewbench {

constexpr int RowCount = 100000;
constexpr int AlbumSize = 20;
constexpr int AlbumCount = RowCount / AlbumSize;
constexpr int ViewWidth = 900;
constexpr int ViewHeight = 700;

inline std::u16string Number(int Value) {
  const std::string text = std::to_string(Value);
  return std::u16string(text.begin(), text.end());
}

inline std::u16string Artist(int Row) { return u"Artist " + Number(Row / AlbumSize / 10); }
inline std::u16string Album(int Row) { return u"Album " + Number(Row / AlbumSize); }
inline std::u16string Title(int Row) { return u"Title " + Number(Row); }
inline long long Key(int Row) { return Row + 1; }

}  // namespace tableviewbench
