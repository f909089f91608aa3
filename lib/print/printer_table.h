// The printer table CONFIMP.DBF: one record per printer (module HBCFGCRV).
//
//   field       type  meaning
//   CI_IMPRES   C 10  printer name
//   CI_DISPOS   C 100 output device: a port (LPT1), a file name, or a template with
//                     expressions between vertical bars ("HTML\|ARQREF()|.HTM")
//   CI_COMP_ON  C 60  condensed print on           CI_COMP_OF  C 60  condensed print off
//   CI_OIT_POL  C 60  line spacing 1/8 inch        CI_SEX_POL  C 60  line spacing 1/6 inch
//   CI_EXP_ON   C 60  expanded print on            CI_EXP_OFF  C 60  expanded print off
//   CI_ENF_ON   C 60  emphasized print on          CI_ENF_OFF  C 60  emphasized print off
//   CI_SUB_ON   C 60  underline on                 CI_SUB_OFF  C 60  underline off
//   CI_ITA_ON   C 60  italic on                    CI_ITA_OFF  C 60  italic off
//   CI_MAX_LIN  N 2   lines per page (0 means 60)
//   CI_REMOTO   C 50  network printer, \\computer\share
//   CI_PORTA    C 10  port to connect to the network printer instead of the device
//
// Each sequence field holds an expression text giving the bytes to send ("Chr( 27 ) +
// Chr( 48 )"); an empty field sends nothing. The station table TERMIMP.DBF (ESTACAO, IMP)
// gives a station its printer by record number.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace lprint {

inline constexpr std::string_view kPrinterTable = "CONFIMP.DBF";
inline constexpr std::string_view kPrinterAlias = "CONFIMP";
inline constexpr std::string_view kStationTable = "TERMIMP.DBF";
inline constexpr std::string_view kPrinterLog = "CONFIMP.LOG";
inline constexpr std::string_view kStandardPrinter = "PADRAO";
inline constexpr int kDefaultLines = 60;

struct PrinterField {
  const char* name;
  char type;
  int length;
};

// The 17 fields, in table order.
inline constexpr std::array<PrinterField, 17> kPrinterFields{{
    {"CI_IMPRES", 'C', 10},  {"CI_DISPOS", 'C', 100}, {"CI_COMP_ON", 'C', 60}, {"CI_COMP_OF", 'C', 60},
    {"CI_OIT_POL", 'C', 60}, {"CI_SEX_POL", 'C', 60}, {"CI_EXP_ON", 'C', 60},  {"CI_EXP_OFF", 'C', 60},
    {"CI_ENF_ON", 'C', 60},  {"CI_ENF_OFF", 'C', 60}, {"CI_SUB_ON", 'C', 60},  {"CI_SUB_OFF", 'C', 60},
    {"CI_ITA_ON", 'C', 60},  {"CI_ITA_OFF", 'C', 60}, {"CI_MAX_LIN", 'N', 2},  {"CI_REMOTO", 'C', 50},
    {"CI_PORTA", 'C', 10},
}};

// A print-mode sequence: its field, the process-wide setting it fills, the setting's default
// bytes, and the expression the standard printer stores.
struct PrintSequence {
  const char* field;
  const char* setting;
  std::string_view defaultBytes;
  const char* standardExpression;
};

inline constexpr std::array<PrintSequence, 12> kPrintSequences{{
    {"CI_COMP_ON", "COMP_ON", "\x0F", "Chr( 15 )"},
    {"CI_COMP_OF", "COMP_OFF", "\x12", "Chr( 18 )"},
    {"CI_OIT_POL", "OIT_POL", "\x1B" "0", "Chr( 27 ) + Chr( 48 )"},
    {"CI_SEX_POL", "SEX_POL", "\x1B" "2", "Chr( 27 ) + Chr( 50 )"},
    {"CI_EXP_ON", "EXP_ON", "\x1B\x0E", "Chr( 27 ) + Chr( 14 )"},
    {"CI_EXP_OFF", "EXP_OFF", "\x1B\x14", "Chr( 27 ) + Chr( 20 )"},
    {"CI_ENF_ON", "ENF_ON", "\x1B" "E", "Chr( 27 ) + Chr( 69 )"},
    {"CI_ENF_OFF", "ENF_OFF", "\x1B" "F", "Chr( 27 ) + Chr( 70 )"},
    {"CI_SUB_ON", "SUB_ON", std::string_view("\x1B-\x01", 3), "CHR( 27 ) + CHR( 45 ) + Chr( 1 )"},
    {"CI_SUB_OFF", "SUB_OFF", std::string_view("\x1B-\x00", 3), "CHR( 27 ) + CHR( 45 ) + Chr( 0 )"},
    {"CI_ITA_ON", "ITA_ON", "\x1B" "4", "CHR( 27 ) + CHR( 52 )"},
    {"CI_ITA_OFF", "ITA_OFF", "\x1B" "5", "CHR( 27 ) + CHR( 53 )"},
}};

// The structure as a list of {name, type, length, decimals} for CRIACAMPO.
rt::Value printerTableFields();

// Makes CONFIMP.DBF hold the 17 fields (CRIACAMPO, a narrower old field widened); when the
// table did not exist, it is created with the standard printer "PADRAO". False when the table
// could not be created or completed (the reason is in MANUT.LOG).
bool ensurePrinterTable();

// Appends the standard printer to the table open in the current work area.
bool appendStandardPrinter();

// ADIC_IMAIL: appends the printer "HTML" that writes reports as pages into the folder EMAIL
// (when it exists) or HTML (created when missing), and says so in an alert. Always true.
bool addMailPrinter();

}  // namespace lprint
