// The listing parser behind a C entry, so that a yardstick in another language can time it in
// its own process, turn about with its own parser (tools/html_parser_compare.py).
#include "spots/spot_table_parser.h"

#include <QByteArrayView>

extern "C" {

// Parses a listing page; the number of spot lines it gave.
__attribute__((visibility("default"))) long spotmira_parse_page(const char *bytes, long size)
{
    spotmira::SpotList spots;
    spotmira::ParseSpotTable(QByteArrayView(bytes, size), spots);
    return long(spots.size());
}
}
