// Numbers of the Windows interface that the program's logic uses: message numbers,
// virtual keys, result codes. Written here so that the logic never includes a system
// header; the values are those the Windows API documents.
#pragma once

#include <cstdint>

namespace orv::win {

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;

// Window messages.
inline constexpr std::uint32_t WM_GETTEXT = 0x000D;
inline constexpr std::uint32_t WM_GETTEXTLENGTH = 0x000E;

// Mouse button messages as the click hook reports them.
inline constexpr std::uint32_t WM_LBUTTONDOWN = 513;
inline constexpr std::uint32_t WM_LBUTTONUP = 514;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 515;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 516;
inline constexpr std::uint32_t WM_RBUTTONUP = 517;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 518;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 519;
inline constexpr std::uint32_t WM_MBUTTONUP = 520;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 521;

// Edit controls.
inline constexpr std::uint32_t ES_MULTILINE = 0x0004;
inline constexpr std::uint32_t EM_LINELENGTH = 193;
inline constexpr std::uint32_t EM_GETLINE = 196;
inline constexpr std::uint32_t EM_LINEFROMCHAR = 201;
inline constexpr std::uint32_t EM_CHARFROMPOS = 215;

// List boxes.
inline constexpr std::uint32_t LB_GETTEXT = 0x0189;
inline constexpr std::uint32_t LB_GETTEXTLEN = 0x018A;
inline constexpr std::uint32_t LB_GETTOPINDEX = 0x018E;
inline constexpr std::uint32_t LB_ITEMFROMPOINT = 0x01A9;

// Combo boxes.
inline constexpr std::uint32_t CB_GETLBTEXT = 0x0148;
inline constexpr std::uint32_t CB_GETLBTEXTLEN = 0x0149;

// List views (wide forms where there are two).
inline constexpr std::uint32_t LVM_GETITEMW = 0x104B;
inline constexpr std::uint32_t LVM_HITTEST = 0x1039;
inline constexpr std::uint32_t LVIF_TEXT = 0x0001;
inline constexpr std::uint32_t LVHT_ONITEMICON = 0x0002;
inline constexpr std::uint32_t LVHT_ONITEMLABEL = 0x0004;

// Menus.
inline constexpr std::uint32_t MF_BYPOSITION = 0x0400;
// Asks an open pop-up menu's window (class "#32768") for the menu it shows.
inline constexpr std::uint32_t MN_GETHMENU = 0x01E1;

// Message box button sets and answers.
inline constexpr std::int32_t MB_OK = 0;
inline constexpr std::int32_t MB_YESNOCANCEL = 3;
inline constexpr std::int32_t MB_YESNO = 4;
inline constexpr std::int32_t IDOK = 1;
inline constexpr std::int32_t IDCANCEL = 2;
inline constexpr std::int32_t IDYES = 6;
inline constexpr std::int32_t IDNO = 7;

// Registry.
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
// Every right that changes a key: set a value, create a subkey or link, delete, change
// the key's security or owner.
inline constexpr std::uint32_t KEY_WRITE_RIGHTS = 0x0002 | 0x0004 | 0x0020 | 0x00010000 | 0x00040000 | 0x00080000;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::int32_t ERROR_NOT_ENOUGH_MEMORY = 14;
inline constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::int32_t ERROR_MORE_DATA = 234;
inline constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr std::int32_t ERROR_BADDB = 1009;
inline constexpr std::int32_t ERROR_BADKEY = 1010;
inline constexpr std::int32_t ERROR_CANTOPEN = 1011;
inline constexpr std::int32_t ERROR_CANTREAD = 1012;
inline constexpr std::int32_t ERROR_CANTWRITE = 1013;
inline constexpr std::uint64_t HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr std::uint64_t HKEY_CURRENT_USER = 0x80000001;
inline constexpr std::uint64_t HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr std::uint64_t HKEY_USERS = 0x80000003;
inline constexpr std::uint64_t HKEY_CURRENT_CONFIG = 0x80000005;
inline constexpr std::uint64_t HKEY_DYN_DATA = 0x80000006;

// MIDI.
inline constexpr std::int32_t MIDI_MAPPER = -1;

}  // namespace orv::win
