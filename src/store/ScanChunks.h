// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

// The rows a scan split over threads finds, chunk by chunk. Each thread takes the next chunk
// nobody has taken, so that one meeting large notes takes fewer and all finish together, and the
// scan moves down from the top of the list as a whole. Once the chunks from the first on hold
// enough rows, those lead the answer.
class ScanChunks {
public:
    ScanChunks(qsizetype count, qsizetype chunkSize);

    struct Chunk {
        qsizetype index = 0;
        qsizetype begin = 0; // of the positions 0 … count - 1 scanned
        qsizetype end = 0;
    };
    // The next chunk to scan, none when every chunk is taken.
    std::optional<Chunk> take();
    // Where the rows the chunk finds go; only its thread writes them, before done().
    QList<int> &rowsOf(const Chunk &chunk) { return m_rows[size_t(chunk.index)]; }
    // The chunk is scanned. The first time the chunks scanned from the first on hold at least
    // `firstCount` rows, gives the first `firstCount` of them (none for firstCount 0).
    std::optional<QList<int>> done(const Chunk &chunk, qsizetype firstCount);
    // Every row, in order; once every chunk is done.
    QList<int> all() const;

private:
    const qsizetype m_count;
    const qsizetype m_chunkSize;
    std::vector<QList<int>> m_rows;
    std::atomic<qsizetype> m_next{0};
    std::mutex m_mutex; // over what follows
    std::vector<bool> m_done;
    size_t m_leading = 0;        // chunks done from the first on
    qsizetype m_leadingRows = 0; // the rows they hold
    bool m_firstGiven = false;
};
