#!/usr/bin/env python3
"""Reads an exported report with nothing of ours: prints JSON {"pages": n, "rows": [[cell, ...], ...]}.

Text formats give the texts as a reader sees them; spreadsheets give typed values (numbers as floats,
dates as ISO strings). Usage: export_rows.py FORMAT PATH
"""
import csv
import datetime
import glob
import html
import json
import os
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET
from html.parser import HTMLParser


class Tables(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tables, self.row, self.cell = [], None, None

    def handle_starttag(self, tag, attrs):
        if tag == 'table':
            self.tables.append([])
        elif tag == 'tr':
            self.row = []
        elif tag == 'td':
            self.cell = ''

    def handle_endtag(self, tag):
        if tag == 'td' and self.row is not None:
            self.row.append(' '.join(self.cell.split()))
            self.cell = None
        elif tag == 'tr' and self.tables:
            self.tables[-1].append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def html_rows(text):
    t = Tables()
    t.feed(text)
    return len(t.tables), [r for table in t.tables for r in table]


def columns(line):
    return [c for c in re.split(r'\s{2,}', line.strip()) if c]


def xlsx_rows(path):
    ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
    z = zipfile.ZipFile(path)
    shared = []
    if 'xl/sharedStrings.xml' in z.namelist():
        for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
            shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
    styles = ET.fromstring(z.read('xl/styles.xml'))
    codes = {}
    fmts = styles.find('m:numFmts', ns)
    for f in (fmts if fmts is not None else []):
        codes[f.get('numFmtId')] = f.get('formatCode')
    xfs = [codes.get(xf.get('numFmtId', '0'), '') for xf in styles.find('m:cellXfs', ns).findall('m:xf', ns)]
    rows = []
    for row in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}row' % ns['m']):
        cells = []
        for c in row.findall('m:c', ns):
            v = c.find('m:v', ns)
            value = v.text if v is not None else ''
            kind = c.get('t')
            if kind == 's':
                value = shared[int(value)]
            elif kind == 'inlineStr':
                value = ''.join(t.text or '' for t in c.iter('{%s}t' % ns['m']))
            elif kind == 'b':
                value = value == '1'
            elif kind is None and value:
                code = xfs[int(c.get('s', '0'))].lower()
                number = float(value)
                if 'yy' in code:
                    # Whole seconds: a day's fraction in binary is never exact.
                    day = datetime.datetime(1899, 12, 30) + datetime.timedelta(seconds=round(number * 86400))
                    value = day.date().isoformat() if 'h' not in code else day.isoformat()
                else:
                    value = number
            cells.append(value)
        rows.append(cells)
    return 1, rows


def odf_rows(path):
    ns = {'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
          'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
          'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0'}
    z = zipfile.ZipFile(path)
    assert z.namelist()[0] == 'mimetype' and z.getinfo('mimetype').compress_type == zipfile.ZIP_STORED
    tables = ET.fromstring(z.read('content.xml')).iter('{%s}table' % ns['table'])
    pages, rows = 0, []
    for table in tables:
        pages += 1
        for row in table.iter('{%s}table-row' % ns['table']):
            cells = []
            for c in row.findall('table:table-cell', ns):
                kind = c.get('{%s}value-type' % ns['office'])
                text = '\n'.join(p.text or '' for p in c.findall('text:p', ns))
                if kind == 'float':
                    cells.append(float(c.get('{%s}value' % ns['office'])))
                elif kind == 'date':
                    cells.append(c.get('{%s}date-value' % ns['office']))
                else:
                    cells.append(text)
            rows.append(cells)
    return pages, rows


def image_pages(path):
    from PIL import Image
    stem, ext = os.path.splitext(path)
    files = sorted(glob.glob(stem + '_*' + ext), key=lambda f: int(f[len(stem) + 1:-len(ext)])) or [path]
    sizes = []
    for f in files:
        with Image.open(f) as im:
            sizes.append([im.size[0], im.size[1], getattr(im, 'n_frames', 1), im.format])
    return len(files), sizes


def main():
    fmt, path = sys.argv[1], sys.argv[2]
    out = {}
    if fmt == 'csv':
        with open(path, encoding='utf-8-sig', newline='') as f:
            rows = list(csv.reader(f, delimiter=';'))
        out = {'pages': None, 'rows': [[c for c in r if c] for r in rows]}
    elif fmt == 'txt':
        text = open(path, encoding='utf-8').read()
        out = {'pages': text.count('\f') + 1, 'rows': [columns(l) for l in text.replace('\f', '').splitlines()]}
    elif fmt == 'pdf':
        text = subprocess.run(['pdftotext', '-layout', path, '-'], capture_output=True, check=True).stdout.decode()
        out = {'pages': len([p for p in text.split('\f') if p.strip()]),
               'rows': [columns(l) for l in text.replace('\f', '').splitlines()]}
    elif fmt == 'html':
        pages, rows = html_rows(open(path, encoding='utf-8').read())
        out = {'pages': pages, 'rows': [[c for c in r if c] for r in rows]}
    elif fmt == 'rtf':
        # unrtf may print a cell's first letters just before the cell: each row comes as one text.
        text = subprocess.run(['unrtf', '--html', path], capture_output=True, check=True).stdout.decode()
        body = text[text.find('<body'):]
        rows = [' '.join(html.unescape(re.sub(r'<[^>]*>', ' ', r)).split()) for r in body.split('<tr>')[1:]]
        out = {'pages': None, 'rows': [[r] for r in rows if r]}
    elif fmt == 'xlsx':
        pages, rows = xlsx_rows(path)
        out = {'pages': None, 'rows': rows}
    elif fmt in ('ods', 'odt'):
        pages, rows = odf_rows(path)
        out = {'pages': pages if fmt == 'odt' else None, 'rows': [[c for c in r if c != ''] for r in rows]}
    else:
        pages, sizes = image_pages(path)
        out = {'pages': pages, 'sizes': sizes, 'rows': []}
    print(json.dumps(out, ensure_ascii=False))


main()
