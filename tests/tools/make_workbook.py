#!/usr/bin/python3
"""Writes the spreadsheet fixtures of the import tests with an independent writer (Debian's
python3-openpyxl); none of our code is used here.

  make_workbook.py FILE    a workbook whose active sheet (the second) holds titles, numbers
                           in common formats, dates, times, percentages, logicals and
                           accented texts, a blank row and a row after it
  make_workbook.py FILE out-of-order   the same workbook with the active sheet's row 3
                           numbered 1 again (rows must come in order)
"""
import datetime
import sys

import openpyxl


def make(path):
    wb = openpyxl.Workbook()
    other = wb.active
    other.title = 'Outra'
    other['A1'] = 'not this sheet'
    ws = wb.create_sheet('Dados')
    ws.append(['Código', 'Preço unit.', 'Preço unit', 'Data', 'Percentual', 'Quantidade', 'Ativo', 'Hora', None,
               'Descrição (R$)'])
    ws.append(['A1', 1234.5, 12.3456, datetime.date(2026, 12, 3), 0.125, 1234567, True, datetime.time(13, 45, 10),
               None, 'Açúcar – fino'])
    ws.append(['B2', -1.5, 0.333333333, datetime.date(2024, 2, 29), 1, 1e12, False, datetime.datetime(2026, 1, 2, 8, 5),
               None, '  R$ 5\u00a0'])
    formats = {'B': '#,##0.00', 'C': '0.00', 'D': 'dd/mm/yyyy', 'E': '0.00%', 'F': '#,##0', 'H': 'hh:mm:ss'}
    for column, code in formats.items():
        for row in (2, 3):
            ws[f'{column}{row}'].number_format = code
    ws['C3'].number_format = 'General'
    ws['D3'].number_format = 'mm-dd-yy'      # the built-in date format 14
    ws['E3'].number_format = '0%'
    ws['F3'].number_format = 'General'
    ws['H3'].number_format = 'dd/mm/yyyy hh:mm'
    ws['A5'] = 'depois da linha em branco'
    wb.active = 1
    wb.save(path)


def make_out_of_order(path):
    import io
    import zipfile
    whole = io.BytesIO()
    make(whole)
    src = zipfile.ZipFile(whole)
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == 'xl/worksheets/sheet2.xml':
                assert data.count(b'<row r="3"') == 1
                data = data.replace(b'<row r="3"', b'<row r="1"')
            out.writestr(item, data)


if __name__ == '__main__':
    if len(sys.argv) == 2:
        make(sys.argv[1])
    elif len(sys.argv) == 3 and sys.argv[2] == 'out-of-order':
        make_out_of_order(sys.argv[1])
    else:
        sys.exit(__doc__)
