#!/usr/bin/env python3
"""Writes Skins.skinres, the client's skin collection (Python 3 standard library only).

    tools/skingen/make_skinres.py [OUTPUT]      default: data/Skins.skinres of the repository

File format (UTF-8 JSON, read by TSkinCollection in src/shell/SkinCollection.h):

    { "format": "orvanta-skinres", "version": 1,
      "skins": [ { "name":        display name, unique without regard to case,
                   "group":       group name; a skin without a group is not offered,
                   "description": one line shown under the name in the skin picker,
                   "preview":     base64 of a 48x48 PNG,
                   "styleSheet":  a Qt style sheet applied to the whole program }, ... ] }

Every skin is one palette poured into the same style-sheet template, so the skins differ in colour
only and a widget styled in one is styled in all. The previews are drawn from the same palette: a
miniature window with a caption band, a tab strip, a list with a selected row and a button.
"""

import base64
import json
import os
import struct
import sys
import zlib
from string import Template

PREVIEW_SIDE = 48

SKINS = [
    {
        "name": "iMaginary",
        "group": "Светлые",
        "description": "Светлая, с сиреневыми акцентами",
        "palette": {
            "window": "#f4f5f8", "base": "#ffffff", "text": "#1f2430", "disabled": "#9a9fab",
            "border": "#c9ccd6", "accent": "#7a6fd0", "accentText": "#ffffff",
            "header": "#e9eaf0", "headerText": "#333847", "buttonTop": "#fdfdfe",
            "buttonBottom": "#e6e8ef", "hover": "#eeebff", "selection": "#d9d4f7",
            "selectionText": "#1f2430", "alt": "#f8f8fb", "scroll": "#c4c0e6",
            "control": "#858a99", "groupTitle": "#5a4fb5",
        },
    },
    {
        "name": "Полночь",
        "group": "Тёмные",
        "description": "Тёмная, с бирюзовыми акцентами",
        "palette": {
            "window": "#23262e", "base": "#1b1d23", "text": "#e3e6ec", "disabled": "#6f7582",
            "border": "#3b404c", "accent": "#4fa3a5", "accentText": "#0f1114",
            "header": "#2c3039", "headerText": "#c9ced8", "buttonTop": "#363a46",
            "buttonBottom": "#2b2f39", "hover": "#3d4350", "selection": "#2f5f61",
            "selectionText": "#ffffff", "alt": "#20232a", "scroll": "#4a505e",
            "control": "#7b8394", "groupTitle": "#4fa3a5",
        },
    },
    {
        "name": "Лазурь",
        "group": "Цветные",
        "description": "Голубая, строгая",
        "palette": {
            "window": "#e7eef7", "base": "#ffffff", "text": "#12243a", "disabled": "#8798ad",
            "border": "#9fb6d3", "accent": "#2f6db3", "accentText": "#ffffff",
            "header": "#d3e1f2", "headerText": "#163154", "buttonTop": "#f5f9fd",
            "buttonBottom": "#dbe7f4", "hover": "#c7dbf2", "selection": "#b9d3f0",
            "selectionText": "#0b1a2b", "alt": "#f1f6fc", "scroll": "#a9c2e0",
            "control": "#6d86a6", "groupTitle": "#2f6db3",
        },
    },
]

STYLE_SHEET = Template("""\
QWidget { background-color: $window; color: $text; selection-background-color: $selection; selection-color: $selectionText; }
QWidget:disabled { color: $disabled; }
QToolTip { background-color: $base; color: $text; border: 1px solid $accent; padding: 3px; }
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QDateTimeEdit, QComboBox {
    background-color: $base; border: 1px solid $border; border-radius: 3px; padding: 2px 4px; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus,
QTimeEdit:focus, QDateTimeEdit:focus, QComboBox:focus { border-color: $accent; }
QComboBox QAbstractItemView { background-color: $base; border: 1px solid $border; }
QPushButton, QToolButton {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 $buttonTop, stop:1 $buttonBottom);
    border: 1px solid $border; border-radius: 3px; padding: 4px 12px; }
QToolButton { padding: 3px; }
QPushButton:hover, QToolButton:hover { background-color: $hover; border-color: $accent; }
QPushButton:pressed, QToolButton:pressed, QToolButton:checked { background-color: $selection; }
QPushButton:default { border-color: $accent; }
QPushButton:focus, QToolButton:focus { border: 2px solid $accent; }
QCheckBox:focus, QRadioButton:focus { outline: 1px dotted $text; }
QCheckBox::indicator:focus, QRadioButton::indicator:focus { border: 2px solid $accent; }
QTabBar::tab:focus { outline: 1px dotted $text; }
QTableView:focus, QTreeView:focus, QListView:focus { border: 2px solid $accent; }
QTabWidget::pane { border: 1px solid $border; top: -1px; background-color: $base; }
QTabBar::tab {
    background-color: $header; color: $headerText; border: 1px solid $border; border-bottom: none;
    padding: 4px 10px; margin-right: 1px; border-top-left-radius: 3px; border-top-right-radius: 3px; }
QTabBar::tab:selected { background-color: $base; color: $text; border-top: 2px solid $accent; }
QTabBar::tab:hover:!selected { background-color: $hover; }
QHeaderView::section {
    background-color: $header; color: $headerText; border: none;
    border-right: 1px solid $border; border-bottom: 1px solid $border; padding: 3px 5px; }
QTableView, QTreeView, QListView {
    background-color: $base; alternate-background-color: $alt; gridline-color: $border; border: 1px solid $border; }
QTableView::item:selected, QTreeView::item:selected, QListView::item:selected {
    background-color: $selection; color: $selectionText; }
QMenuBar { background-color: $window; }
QMenuBar::item:selected { background-color: $hover; }
QMenu { background-color: $base; border: 1px solid $border; padding: 2px; }
QMenu::item { padding: 4px 24px 4px 22px; }
QMenu::item:selected { background-color: $selection; color: $selectionText; }
QMenu::separator { height: 1px; background: $border; margin: 3px 6px; }
QGroupBox { border: 1px solid $border; border-radius: 4px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: $groupTitle; }
QProgressBar { border: 1px solid $border; border-radius: 3px; background-color: $base; min-height: 12px; }
QProgressBar::chunk { background-color: $accent; border-radius: 2px; }
QScrollBar:vertical { background: $window; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: $scroll; min-height: 24px; border-radius: 4px; margin: 2px; }
QScrollBar:horizontal { background: $window; height: 12px; margin: 0; }
QScrollBar::handle:horizontal { background: $scroll; min-width: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QCheckBox::indicator, QRadioButton::indicator { width: 13px; height: 13px; border: 1px solid $control; background: $base; }
QRadioButton::indicator { border-radius: 7px; }
QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: $accent; border-color: $accent; }
QStatusBar { background-color: $header; }
QDockWidget::title { background-color: $header; padding: 3px; }
""")


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


class Canvas:
    def __init__(self, side, colour):
        self.side = side
        self.pixels = [[rgb(colour)] * side for _ in range(side)]

    def fill(self, x0, y0, x1, y1, colour):
        """Fills the rectangle [x0, x1) x [y0, y1)."""
        c = rgb(colour)
        for y in range(max(0, y0), min(self.side, y1)):
            row = self.pixels[y]
            for x in range(max(0, x0), min(self.side, x1)):
                row[x] = c

    def frame(self, x0, y0, x1, y1, colour):
        self.fill(x0, y0, x1, y0 + 1, colour)
        self.fill(x0, y1 - 1, x1, y1, colour)
        self.fill(x0, y0, x0 + 1, y1, colour)
        self.fill(x1 - 1, y0, x1, y1, colour)

    def png(self):
        raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.side, self.side, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def preview(p):
    c = Canvas(PREVIEW_SIDE, p["window"])
    c.fill(0, 0, 48, 9, p["accent"])                  # caption band
    c.fill(38, 3, 44, 6, p["accentText"])             # caption button
    c.fill(3, 11, 17, 17, p["base"])                  # selected tab
    c.fill(3, 11, 17, 12, p["accent"])
    c.fill(18, 12, 31, 17, p["header"])               # second tab
    c.fill(3, 17, 45, 37, p["base"])                  # list
    c.frame(3, 17, 45, 37, p["border"])
    for i, y in enumerate(range(20, 35, 4)):
        if i == 1:
            c.fill(4, y - 1, 44, y + 2, p["selection"])
        c.fill(6, y, 6 + 16 + 6 * (i % 3), y + 1, p["text"])
    c.fill(26, 39, 45, 46, p["buttonBottom"])         # button
    c.fill(26, 39, 45, 42, p["buttonTop"])
    c.frame(26, 39, 45, 46, p["border"])
    c.fill(31, 42, 40, 43, p["text"])
    c.frame(0, 0, 48, 48, p["border"])
    return c.png()


def collection():
    skins = []
    for skin in SKINS:
        skins.append({
            "name": skin["name"],
            "group": skin["group"],
            "description": skin["description"],
            "preview": base64.b64encode(preview(skin["palette"])).decode("ascii"),
            "styleSheet": STYLE_SHEET.substitute(skin["palette"]),
        })
    return {"format": "orvanta-skinres", "version": 1, "skins": skins}


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "Skins.skinres")
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        json.dump(collection(), f, ensure_ascii=False, indent=1)
        f.write("\n")
    print(output)


if __name__ == "__main__":
    main()
