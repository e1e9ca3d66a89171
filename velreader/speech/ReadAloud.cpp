/*
 * Speaks a book sentence by sentence from a byte offset. refill() cuts a block of bytes into a
 * queue of sentences, speakNext() hands the front one to the backend, and the backend's finished
 * report calls speakNext() again until no text is left. m_nSpeaking ties reports to the current
 * utterance: pausing and stopping set it to -1, so late reports of cancelled speech match nothing.
 */
#include "velreader/speech/ReadAloud.h"

#include <vector>

#include "shared/platform/Gb18030.h"
#include "velreader/speech/SpeechBackend.h"
#include "velreader/text/LineDecoder.h"
#include "velreader/text/SentenceCutter.h"

namespace {

// Bytes cut into sentences at a time: a few paragraphs.
constexpr qint32 kBlockBytes = 4096;

}  // namespace

ReadAloud::ReadAloud(std::unique_ptr<SpeechBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)) {
    // The unique_ptr is the sole owner; a QObject parent would delete the backend as well.
    m_backend->setParent(nullptr);
    connect(m_backend.get(), &SpeechBackend::started, this, &ReadAloud::onStarted);
    connect(m_backend.get(), &SpeechBackend::finished, this, &ReadAloud::onFinished);
    connect(m_backend.get(), &SpeechBackend::refused, this, [this](int id) {
        if (id == m_nSpeaking) {
            stop();
        }
    });
}

ReadAloud::~ReadAloud() {
    stop();
}

bool ReadAloud::play(const BookText& text, qint32 from, QString& reason) {
    if (!m_bOpen) {
        m_bOpen = m_backend->open(reason);
        if (!m_bOpen) {
            return false;
        }
        m_backend->setRate(m_nRate);
    }
    // Must come before the new text is stored, because stop() clears m_text and the queue.
    stop();
    m_text = text;
    m_nNext = std::clamp<qint32>(from, 0, static_cast<qint32>(m_text.length()));
    m_nReached = m_nNext;
    // speakNext() does nothing while the state is Stopped, so the state changes first.
    setState(State::Playing);
    speakNext();
    return true;
}

void ReadAloud::pause() {
    if (m_state != State::Playing) {
        return;
    }
    // The service's own pause may still finish the sentence and hold the
    // next one for seconds after resuming: the sentence is dropped and said
    // again from its start on resuming.
    m_backend->cancel();
    if (m_nSpeaking >= 0) {
        m_queue.push_front(m_current);
        m_nSpeaking = -1;
    }
    setState(State::Paused);
}

void ReadAloud::resume() {
    if (m_state == State::Paused) {
        setState(State::Playing);
        speakNext();
    }
}

void ReadAloud::stop() {
    if (m_state == State::Stopped) {
        return;
    }
    m_backend->cancel();
    m_nSpeaking = -1;
    m_queue.clear();
    m_text = BookText();
    setState(State::Stopped);
}

void ReadAloud::setRate(int rate) {
    m_nRate = std::clamp(rate, -100, 100);
    if (m_bOpen) {
        m_backend->setRate(m_nRate);
    }
}

void ReadAloud::setState(State state) {
    if (m_state != state) {
        m_state = state;
        emit stateChanged(state);
    }
}

bool ReadAloud::refill() {
    const QByteArrayView book(m_text.bytes());
    // Loops because a block may yield no sentence at all; the first one that does ends the loop.
    while (m_queue.empty() && m_nNext < book.size()) {
        // A block ends after a line break, so no sentence is cut by it (a
        // very long paragraph is cut at a character boundary).
        qint32 end = std::min<qint32>(m_nNext + kBlockBytes, static_cast<qint32>(book.size()));
        if (end < book.size()) {
            const QByteArrayView block = book.sliced(m_nNext, end - m_nNext);
            const qsizetype lastBreak = block.lastIndexOf('\n');
            if (lastBreak >= 0) {
                end = m_nNext + static_cast<qint32>(lastBreak) + 1;
            } else {
                // No line break in the block: step over whole characters while they fit. With a
                // block from 0 to 4096, a two-byte character beginning at 4095 would end at 4097,
                // so the block ends at 4095 instead.
                qint32 k = m_nNext;
                while (true) {
                    const int step =
                        velmora::platform::gb18030CharLength(book.data(), book.size(), k);
                    if (k + step > end) {
                        break;
                    }
                    k += step;
                }
                // At least one byte is taken, so the outer loop moves forward.
                end = std::max(k, m_nNext + 1);
            }
        }
        // The block's text with each character's first byte.
        QString text;
        // One entry for each UTF-16 unit of the text, so sentence positions map back to book
        // bytes. Characters of one, two and one bytes from byte 10 on, each decoding to one unit,
        // give 10, 11, 13; the closing 14 lets a sentence end where the text does.
        std::vector<qint32> byteOf;
        QString one;
        for (qint32 k = m_nNext; k < end;) {
            const int step = velmora::platform::gb18030CharLength(book.data(), end, k);
            LineDecoder::decode(book.sliced(k, step), one);
            for (qsizetype u = 0; u < one.size(); ++u) {
                byteOf.push_back(k);
            }
            text += one;
            k += step;
        }
        byteOf.push_back(end);
        for (const SentenceCutter::Sentence& s : SentenceCutter::cut(text)) {
            const qint32 first = byteOf[static_cast<size_t>(s.start)];
            const qint32 last = byteOf[static_cast<size_t>(s.start + s.length)];
            m_queue.push_back({first, last, text.mid(s.start, s.length)});
        }
        m_nNext = end;
    }
    return !m_queue.empty();
}

void ReadAloud::speakNext() {
    if (m_state == State::Stopped) {
        return;
    }
    if (!refill()) {
        stop();  // the end of the book
        return;
    }
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    m_nSpeaking = m_backend->speak(m_current.text);
    if (m_nSpeaking < 0) {
        stop();
        return;
    }
    // Set only once the backend has accepted the sentence; stop() leaves it alone, so the place
    // survives the end of reading.
    m_nReached = m_current.first;
    emit sentenceStarted(m_current.first, m_current.end);
}

void ReadAloud::onStarted(int) {}

void ReadAloud::onFinished(int id) {
    if (id == m_nSpeaking && m_state != State::Stopped) {
        speakNext();
    }
}
