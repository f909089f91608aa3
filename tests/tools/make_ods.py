#!/usr/bin/python3
"""Writes the .ods fixtures of the import tests with an independent writer (Debian's
python3-odf, odfpy); none of our code is used here.

  make_ods.py FILE            a workbook whose active sheet (the second, named in the view
                              settings) holds titles, numbers with decimal commas, dates,
                              percentages, accented texts, a merged cell over a covered one,
                              repeated rows and cells, a comment, two paragraphs in a cell, an
                              empty row and a row after it, and the trailing empty rows and
                              columns a spreadsheet application writes
  make_ods.py FILE rows       a sheet whose one non-empty row claims a billion copies
  make_ods.py FILE columns    a sheet whose one non-empty cell claims two billion copies
  make_ods.py FILE encrypted  an archive laid out as a password-protected document is (the
                              manifest tells the parts are encrypted), with Python's zipfile
"""
import sys
import zipfile

from odf.config import ConfigItem, ConfigItemMapEntry, ConfigItemMapIndexed, ConfigItemSet
from odf.office import Annotation
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import CoveredTableCell, Table, TableCell, TableRow
from odf.text import P, S


def text_cell(text, **attributes):
    cell = TableCell(valuetype='string', **attributes)
    cell.addElement(P(text=text))
    return cell


def value_cell(kind, shown, **attributes):
    cell = TableCell(valuetype=kind, **attributes)
    cell.addElement(P(text=shown))
    return cell


def row(*cells, **attributes):
    r = TableRow(**attributes)
    for c in cells:
        r.addElement(c)
    return r


def active_sheet(doc, name):
    views = ConfigItemSet(name='ooo:view-settings')
    indexed = ConfigItemMapIndexed(name='Views')
    entry = ConfigItemMapEntry()
    item = ConfigItem(name='ActiveTable', type='string')
    item.addText(name)
    entry.addElement(item)
    indexed.addElement(entry)
    views.addElement(indexed)
    doc.settings.addElement(views)


def make(path):
    doc = OpenDocumentSpreadsheet()
    other = Table(name='Outra')
    other.addElement(row(text_cell('not this sheet')))
    doc.spreadsheet.addElement(other)

    sheet = Table(name='Dados')
    sheet.addElement(row(text_cell('Código'), text_cell('Preço unit.'), text_cell('Data'), text_cell('Percentual'),
                         text_cell('Descrição'), text_cell('Grupo', numbercolumnsspanned='2'), CoveredTableCell(),
                         text_cell('Fim')))
    spaced = TableCell(valuetype='string')
    note = Annotation()
    note.addElement(P(text='um comentário'))
    spaced.addElement(note)
    p = P(text='Açúcar')
    p.addElement(S(c='3'))
    p.addText('fino')
    spaced.addElement(p)
    hidden = CoveredTableCell()
    hidden.addElement(P(text='escondido'))
    sheet.addElement(row(text_cell('A1'), value_cell('float', '1.234,50', value='1234.5'),
                         value_cell('date', '03/12/2026', datevalue='2026-12-03'),
                         value_cell('percentage', '12,50%', value='0.125'), spaced,
                         text_cell('x', numbercolumnsspanned='2'), hidden, text_cell('ok'),
                         numberrowsrepeated='2'))
    two = TableCell(valuetype='string')
    two.addElement(P(text='linha 1'))
    two.addElement(P(text='linha 2'))
    sheet.addElement(row(text_cell('B2'), value_cell('float', '-1,50', value='-1.5'),
                         value_cell('date', '29/02/2024', datevalue='2024-02-29'),
                         value_cell('percentage', '100%', value='1'), two,
                         TableCell(numbercolumnsrepeated='2'), text_cell('último')))
    sheet.addElement(row(TableCell(numbercolumnsrepeated='1024')))
    sheet.addElement(row(text_cell('depois da linha em branco')))
    sheet.addElement(row(TableCell(numbercolumnsrepeated='16384'), numberrowsrepeated='1048570'))
    doc.spreadsheet.addElement(sheet)
    active_sheet(doc, 'Dados')
    doc.save(path)


def make_hostile(path, what):
    doc = OpenDocumentSpreadsheet()
    sheet = Table(name='Plan1')
    if what == 'rows':
        sheet.addElement(row(text_cell('x'), numberrowsrepeated='1000000000'))
    else:
        sheet.addElement(row(text_cell('x', numbercolumnsrepeated='2000000000')))
        sheet.addElement(row(text_cell('fim')))
    doc.spreadsheet.addElement(sheet)
    doc.save(path)


def make_encrypted(path):
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr('mimetype', 'application/vnd.oasis.opendocument.spreadsheet', zipfile.ZIP_STORED)
        z.writestr('content.xml', bytes(range(256)) * 4)
        z.writestr('META-INF/manifest.xml',
                   '<?xml version="1.0" encoding="UTF-8"?>\n'
                   '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
                   '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml">'
                   '<manifest:encryption-data manifest:checksum-type="SHA1/1K" manifest:checksum="AAAA">'
                   '<manifest:algorithm manifest:algorithm-name="Blowfish CFB" manifest:initialisation-vector="AAAA"/>'
                   '</manifest:encryption-data></manifest:file-entry></manifest:manifest>')


if __name__ == '__main__':
    if len(sys.argv) == 2:
        make(sys.argv[1])
    elif len(sys.argv) == 3 and sys.argv[2] == 'encrypted':
        make_encrypted(sys.argv[1])
    elif len(sys.argv) == 3 and sys.argv[2] in ('rows', 'columns'):
        make_hostile(sys.argv[1], sys.argv[2])
    else:
        sys.exit(__doc__)
