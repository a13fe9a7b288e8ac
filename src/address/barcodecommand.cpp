/*
 * Runs the barcode subcommand. It reads an optional --dict file and the positional words, loads a
 * postcode dictionary from that file or from DefaultPostcodeIndexPath, and builds a customer
 * barcode from the postcode and the address. On success it prints two lines to standard output:
 * "data" with the postcode and address number, then "code" with each symbol as text. Usage errors
 * return kExitUsage, barcode failures go through CommandFailed, and success returns kExitDone.
 */
#include "address/barcodecommand.h"

#include "address/customerbarcode.h"
#include "address/postcodedictionary.h"
#include "common/subcommand.h"

#include <QCommandLineParser>

#include <cstdio>

namespace kavrel {

int RunBarcodeCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption dictOption(QStringLiteral("dict"), QString(), QStringLiteral("FILE"));
    parser.addOption(dictOption);
    if (!ParseSubCommandWords(parser, args))
        return kExitUsage;
    const QString dict = parser.value(dictOption);
    QStringList words = parser.positionalArguments();
    // The address may come as one word or as several (a blank between its lines).
    if (words.size() < 2)
        return kExitUsage;
    // The first word is the postcode, and the remaining words, joined by single blanks, form the
    // address: "P A B" gives postcode "P" and address "A B".
    const QString postcode = words.takeFirst();
    const QString address = words.join(u' ');

    PostcodeDictionary dictionary;
    QString loadError;
    // The load result is not checked here. MakeCustomerBarcode reports a dictionary it cannot use
    // through NoDictionary, and loadError, when it is set, then replaces the barcode's own
    // message.
    dictionary.Load(dict.isEmpty() ? DefaultPostcodeIndexPath() : dict, &loadError);
    const CustomerBarcode barcode = MakeCustomerBarcode(postcode, address, dictionary);
    if (!barcode.Ok()) {
        // A dictionary that is missing or damaged says which, and where to get one.
        if (barcode.NoDictionary)
            return CommandFailed((loadError.isEmpty() ? barcode.Error : loadError) + QStringLiteral("。")
                + PostcodeSourceHint());
        return CommandFailed(barcode.Error);
    }
    QStringList tokens;
    for (int symbol : barcode.Symbols)
        tokens << BarcodeSymbolText(symbol);
    const QByteArray out = (QStringLiteral("data ") + barcode.Postcode + u' ' + barcode.AddressNumber
                               + QStringLiteral("\ncode ") + tokens.join(u' ') + u'\n')
                               .toUtf8();
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return kExitDone;
}

} // namespace kavrel
