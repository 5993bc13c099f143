#pragma once

// Looks shared by the room dialogs.

// The blue push button of the small dialogs.
inline constexpr char qss_room_dialog_button[]
    = ".QPushButton{font:14px;color:white;background:#29A1F7;border:0px;border-radius:2px;}"
      ".QPushButton:hover{background:#4ab0fb;}"
      ".QPushButton:pressed{background:#2087d3;}";

// A caption to the left of a field.
inline constexpr char qss_room_dialog_caption[] = "QLabel{border:0px;font:14px;background:transparent;color:#222222;}";
