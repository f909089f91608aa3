#!/usr/bin/python3
"""Writes a long workbook with an independent writer (Debian's python3-openpyxl, in its
write-only mode, which streams the sheet to the file); none of our code is used here.

  make_big_workbook.py FILE ROWS          a sheet of titles and ROWS rows of a code, an
                                          accented text and a number in the "#,##0.00" format
  make_big_workbook.py FILE ROWS numbers  a title and ROWS rows of one whole number (the
                                          cheapest to write: for the tests)
"""
import sys

import openpyxl
from openpyxl.cell import WriteOnlyCell


def make(path, rows, numbers_only):
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet('Longa')
    if numbers_only:
        ws.append(['Número'])
        for i in range(1, rows + 1):
            ws.append([i])
        wb.save(path)
        return
    ws.append(['Código', 'Descrição', 'Valor'])
    for i in range(1, rows + 1):
        value = WriteOnlyCell(ws, value=i * 1.25)
        value.number_format = '#,##0.00'
        ws.append(['C%07d' % i, 'Peça nº %d' % i, value])
    wb.save(path)


if __name__ == '__main__':
    make(sys.argv[1], int(sys.argv[2]), sys.argv[3:] == ['numbers'])
