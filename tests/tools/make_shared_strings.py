#!/usr/bin/python3
"""Writes a .xlsx fixture with an independent writer that keeps texts in the shared-strings
part (Debian's python3-xlsxwriter; openpyxl writes them inline); none of our code is used here.

  make_shared_strings.py FILE    titles and texts (one text in two cells, so both point at the
                                 same shared string), a rich-text cell of three runs, accented
                                 texts, a number with a format, and a blank row ending the data
"""
import sys

import xlsxwriter


def make(path):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet('Dados')
    bold = wb.add_format({'bold': True})
    red = wb.add_format({'font_color': 'red'})
    money = wb.add_format({'num_format': '#,##0.00'})
    ws.write_row(0, 0, ['Código', 'Descrição', 'Preço', 'Observação'])
    ws.write_string(1, 0, 'A1')
    ws.write_string(1, 1, 'Açúcar cristal')
    ws.write_number(1, 2, 1234.5, money)
    ws.write_rich_string(1, 3, 'Entrega ', bold, 'urgente', ' até ', red, 'sexta')
    ws.write_string(2, 0, 'B2')
    ws.write_string(2, 1, 'Açúcar cristal')
    ws.write_number(2, 2, 7, money)
    ws.write_string(2, 3, 'Código')
    ws.write_string(4, 0, 'depois da linha em branco')
    wb.close()


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    make(sys.argv[1])
