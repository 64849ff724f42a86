// The structures that the readers lay out byte by byte for another process's list view,
// checked against the system's own definitions when the program is built. Each build
// checks the layout of its own bitness, and both are built, so both layouts are checked.
#include "platform/win32/win_api.h"

#include <cstddef>

#include "platform/windows/list_view_layout.h"

namespace orv::win32 {
namespace {

constexpr const listview::ItemLayout& kItem = listview::ItemLayoutFor(sizeof(void*) == 8);
static_assert(kItem.mask == offsetof(LVITEMW, mask));
static_assert(kItem.item == offsetof(LVITEMW, iItem));
static_assert(kItem.subItem == offsetof(LVITEMW, iSubItem));
static_assert(kItem.state == offsetof(LVITEMW, state));
static_assert(kItem.stateMask == offsetof(LVITEMW, stateMask));
static_assert(kItem.text == offsetof(LVITEMW, pszText));
static_assert(kItem.pointerSize == sizeof(LVITEMW::pszText));
static_assert(kItem.textMax == offsetof(LVITEMW, cchTextMax));
static_assert(kItem.image == offsetof(LVITEMW, iImage));
static_assert(kItem.param == offsetof(LVITEMW, lParam));
static_assert(kItem.indent == offsetof(LVITEMW, iIndent));
// Up to and including iIndent, padded as the structure is aligned.
static_assert(kItem.size >= offsetof(LVITEMW, iIndent) + sizeof(int) && kItem.size % alignof(LVITEMW) == 0);

// The hit test's point, flags, item and subitem, the same for both bitnesses.
static_assert(offsetof(LVHITTESTINFO, pt) == 0 && offsetof(LVHITTESTINFO, flags) == 8 &&
              offsetof(LVHITTESTINFO, iItem) == 12 && offsetof(LVHITTESTINFO, iSubItem) == 16);
static_assert(listview::kHitTestSize == offsetof(LVHITTESTINFO, iSubItem) + sizeof(int));

// The rich edit's point (EM_CHARFROMPOS): two 32-bit numbers in both bitnesses.
static_assert(sizeof(POINTL) == 8 && offsetof(POINTL, y) == 4);

}  // namespace
}  // namespace orv::win32
