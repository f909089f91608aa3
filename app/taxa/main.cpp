// taxa: the customs exchange rate of a currency on a day, from the rate page of the publisher
// named by the setting URL_TAXAS.
//   taxa /?                    how to call it
//   taxa DOLAR [05/03/20]      the page's rows whose first cell holds DOLAR, one a line
//   taxa DOLAR 05/03/20 -s     only the rate (the third cell of the first such row)
#include "lib/config/program_run.h"
#include "lib/web/customs_rates.h"

int main(int argc, char** argv) { return cfg::runProgram(argc, argv, web::customsRateCommand); }
