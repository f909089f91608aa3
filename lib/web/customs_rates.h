// Customs exchange rates (module HBTAXA): the fiscal rate the tax authority fixes for each
// currency and day, from the customs-information publisher's site.
//
//   TAXAADUANA          the rows of the older HTML rate page (first table of the body)
//   HBTAXA              the command-line front end over it ("taxa DOLAR 05/03/20 -s")
//   GETTAXASADUANEIRAS  the map currency code -> rate of the JSON service
//   GETTAXAADUANEIRAS   one currency of that map, 0.0 when missing
//
// The publisher's address (scheme and host) is an installation setting: the key URL_TAXAS of
// the settings file (READMEMO's default file). The page lives under
// "/Informacoes/Taxas/consulta.asp?data=dd/mm/yyyy", the service under
// "/Informacoes/ObterTaxasDoDia?dia=yyyy-mm-ddT02:00:000Z".
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/date.h"
#include "platform/runtime/value.h"

namespace web {

inline constexpr const char* kRateServiceSetting = "URL_TAXAS";

// The installation's rate service address, without a trailing "/" ("" when not set).
std::string rateServiceAddress();

// The two request addresses for a day.
std::string ratePageAddress(rt::Date day);
std::string rateServiceRequest(rt::Date day);

// The rows of the first table of an HTML page's body: each row a list of its cells' texts in
// code page 850, trimmed, without line breaks and tabs; rows without cells are left out, and
// with a filter only the rows whose first cell contains it are kept. The progress bar
// "Processando arquivo" advances once per row.
rt::Value ratePageRows(const std::string& html, const std::string& filter);

// TAXAADUANA: the rows of the day's rate page (today when the date is empty); the empty list
// when the download fails (its failure shown).
rt::Value customsRateRows(const std::string& filter, rt::Date day = {});

// GETTAXASADUANEIRAS: currency code -> rate to 4 decimals (halves away from zero); the empty
// map when the request fails or the reply lacks "Result"/"Taxas". An element without
// "codigo" or with a "taxaFiscal" that is not a number is raised to the error handler and, when
// the handler lets it pass, left out.
rt::Value customsRates(rt::Date day = {});

// GETTAXAADUANEIRAS: the rate of one currency code, 0.0 when the map lacks it.
rt::Value customsRate(const rt::Value& code, rt::Date day = {});

// HBTAXA: the front end; writes to standard output (the console lines).
void customsRateCommand(const std::vector<std::string>& args);

}  // namespace web
