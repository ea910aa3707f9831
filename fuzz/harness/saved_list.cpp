// The saved file-specification lists (".sav"): what a list reads must write out and read back
// the same.
#include "fuzz_support.h"
#include "selection/savedlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList items;
    const bool whole = selection::readSavedListItems(bytes, &items);
    for (const QString& i : items) FUZZ_CHECK(!i.isEmpty());
    const QByteArray again = selection::formatSavedList(items);
    QStringList back;
    FUZZ_CHECK(selection::readSavedListItems(again, &back));
    FUZZ_CHECK(selection::formatSavedList(back) == again);
    (void)whole;
    (void)selection::isSavedListName(QString::fromUtf8(bytes.left(64)));
    (void)selection::hasBaseName(QString::fromUtf8(bytes.left(64)));
    return 0;
}
