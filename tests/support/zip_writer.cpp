/*
 * Builds ZIP fixtures with libzip: each entry is queued on the open archive, and zip_close then
 * compresses and writes them all to the path.
 */
#include "support/zip_writer.h"

#include <QFile>
#include <stdexcept>
#include <zip.h>

namespace qv::test {

void writeZip(const QString& path, const std::vector<ZipFixtureEntry>& entries) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("cannot create zip");
    for (const ZipFixtureEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        if (e.name.endsWith(u'/')) {
            if (zip_dir_add(zip, name.constData(), ZIP_FL_ENC_UTF_8) < 0)
                throw std::runtime_error(zip_strerror(zip));
            continue;
        }
        // The source must outlive zip_close, which reads it: let libzip copy it.
        void* copy = malloc(size_t(std::max<qsizetype>(1, e.content.size())));
        // Empty content still gets a one-byte buffer, while libzip is told its size is 0.
        memcpy(copy, e.content.constData(), size_t(e.content.size()));
        // The final 1 lets libzip free the buffer itself, which is why it comes from malloc.
        zip_source_t* source = zip_source_buffer(zip, copy, zip_uint64_t(e.content.size()), 1);
        if (!source || zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add owns the source only once it succeeds.
            zip_source_free(source);
            throw std::runtime_error(zip_strerror(zip));
        }
    }
    if (zip_close(zip) < 0) {
        zip_discard(zip);
        throw std::runtime_error("cannot write zip");
    }
}

} // namespace qv::test
