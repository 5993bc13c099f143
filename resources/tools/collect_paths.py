#!/usr/bin/env python3
"""Lists every compiled-in resource path named in the design documents.

Usage: collect_paths.py DOC.md ... > resources/manifest.txt

Three sources feed the list:
  1. paths written out in full (":/Resources/a/b.png", ":Resources/a/b.png",
     "url(:ImageView/Resources/b.png)"),
  2. bare quoted file names ("calendar2.png") in the same line after a full path
     or a folder prefix: they live in that folder,
  3. names put together at run time (prefix + name + suffix): the sets below,
     one entry per rule, since no text pattern can guess them.
The output is sorted, one ":/..." path a line.
"""
import re
import sys

ROOTS = r"(?:Resources|ImageView|Screenshot|tks)"
EXT = r"(?:png|PNG|gif|ico|qm)"
FULL = re.compile(r":/?(" + ROOTS + r"/[^\s\"'`()]*?\." + EXT + r")(?![A-Za-z])")
FOLDER = re.compile(r":/?(" + ROOTS + r"/(?:[^\s\"'`()]*/)?)\"")
BARE = re.compile(r"\"([A-Za-z0-9_\-\.\u4e00-\u9fff]+\." + EXT + r")\"")

# Names that the documents themselves flag as mistakes or that live outside
# the resources (a relative file name used as a style-sheet image).
SKIP_BARE = {"1.png"}


def expand(prefix, names, suffixes=("",)):
    return [prefix + n + s for n in names for s in suffixes]


RULES = []
# Loading picture cycle 1, 2, 3.
RULES += expand("Resources/msgpage/", ["1", "2", "3"], [".png"])
# Sending animation frames 0..2.
RULES += expand("tks/Resources/tks/lsending", ["0", "1", "2"], [".png"])
# Voice bubble animation: prefix + frame 0..2.
RULES += expand("tks/Resources/tks/", ["AudioONLeft", "AudioONLeftSelf", "AudioONRight"],
                ["0.png", "1.png", "2.png"])
# Expression pictures: the codes without brackets.
EXPRESSIONS = ["尴尬", "好耶", "难受想哭", "让我想想", "我来啦", "谢谢老板", "这么贵啊", "真棒", "真火大", "震惊", "正在忙"]
RULES += expand("Resources/msgpage/expression/", EXPRESSIONS, [".png"])
# Chat tool bar check boxes: icon + "_nor" / "_hover".
RULES += expand("Resources/msgpage/chatSendMenu/",
                ["face", "cap", "screenshotset", "pic", "file", "phone", "quickReply", "applystick", "msgRecord"],
                ["_nor.png", "_hover.png"])
# Chat title menu: icon name + "-默认" / "-选中".
RULES += expand("Resources/msgpage/chatTitleMenu/",
                ["报价", "转单", "投诉", "挂断", "群聊", "主题", "成员", "置顶", "取消置顶", "企业", "代购"],
                ["-默认.png", "-选中.png"])
# Web tools title bar.
RULES += expand("Resources/mainmenu/sysMenu/webMenu/", ["智能布局", "最小化", "最大化", "还原", "关闭", "收起"], [".png"])
# History pager: first/previous/next/last x disabled/normal/hover/pressed.
RULES += expand("Resources/Historyrecord/", ["1-", "2-", "3-", "4-"], ["0.png", "1.png", "2.png", "3.png"])
# Login title bar: min1..3 and X1..3.
RULES += expand("Resources/login/", ["min", "X"], ["1.png", "2.png", "3.png"])
# Image viewer buttons: plain, "_hover", "_click".
RULES += expand("ImageView/Resources/", ["close", "left", "right"], ["_hover.png", "_click.png"])
RULES += expand("ImageView/Resources/",
                ["save", "openwith", "zoomin", "zoomout", "100", "rotate",
                 "fullscreen_in", "fullscreen_out"],
                [".png", "_hover.png", "_click.png"])
RULES += ["ImageView/Resources/left_normal.png", "ImageView/Resources/right_normal.png"]


def main(argv):
    found = set(RULES)
    for doc in argv[1:]:
        with open(doc, encoding="utf-8") as f:
            for line in f:
                anchors = []  # (position, folder)
                for m in FULL.finditer(line):
                    path = m.group(1)
                    if "%" in path:
                        continue
                    found.add(path)
                    anchors.append((m.start(), path.rsplit("/", 1)[0] + "/"))
                for m in FOLDER.finditer(line):
                    anchors.append((m.start(), m.group(1)))
                if not anchors:
                    continue
                for m in BARE.finditer(line):
                    name = m.group(1)
                    if name in SKIP_BARE or name[0] in "_-":
                        continue
                    before = [a for a in anchors if a[0] < m.start()]
                    if before:
                        folder = max(before)[1]
                        if not any(p.endswith("/" + name) or p == folder + name for p in found if p.startswith(folder)):
                            found.add(folder + name)
    for path in sorted(found):
        print(":/" + path)


if __name__ == "__main__":
    main(sys.argv)
