#pragma once

// Looks shared by the pickers and cards of the chat dialogs.

// White text on blue, radius 2.
inline constexpr char qss_chat_button_blue[]
    = ".QPushButton{font:14px;color:#ffffff;background-color:#29A1F7;border:0px;border-radius:2px;}"
      ".QPushButton:hover{background-color:#4ab0fb;}"
      ".QPushButton:pressed{background-color:#2087d3;}";

// Blue text on white with a blue border.
inline constexpr char qss_chat_button_white[]
    = ".QPushButton{font:14px;color:#2087d3;background-color:#ffffff;border:1px solid #2087d3;border-radius:2px;}"
      ".QPushButton:hover{color:#ffffff;background-color:#4ab0fb;border-color:#4ab0fb;}"
      ".QPushButton:pressed{color:#ffffff;background-color:#29a1f7;}";

// A thin vertical scroll bar.
inline constexpr char qss_chat_scrollbar[]
    = "QScrollBar:vertical{width:7px;background:transparent;margin:0px;border:0px;}"
      "QScrollBar::handle:vertical{background:rgba(100,100,100,20%);border-radius:3px;min-height:20px;}"
      "QScrollBar::handle:vertical:hover{background:rgba(100,100,100,40%);}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

// Member lists: separators between rows, hover and selection colours.
inline constexpr char qss_chat_member_tree[] = "QTreeWidget{font:14px;border:0px;background:transparent;outline:0px;}"
                                               "QTreeWidget::item{border-bottom:1px solid #D3DCE6;}"
                                               "QTreeWidget::item:hover{background-color:#E1EDF7;}"
                                               "QTreeWidget::item:selected{background-color:#C6E3F8;}";
