#include "app/search_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/search_fold.h"
#include "runtime/conversions.h"
#include "runtime/run_time_error.h"
#include "runtime/safe_open.h"

namespace search_file {

namespace {

// The King James set's file is some 17 MB; one past this is not a search file.
constexpr size_t kLargest = size_t{1} << 30;

bool Within(uint64_t at, uint64_t length, uint64_t size) {
  return at <= size && length <= size - at;
}

template <typename T>
void Put(std::string& out, size_t at, const T& value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

}  // namespace

FileMap::~FileMap() {
  if (base_ != nullptr) munmap(const_cast<char*>(base_), size_);
}

std::unique_ptr<FileMap> FileMap::Open(const std::string& path, size_t largest, std::string* why) {
  // The door's one safe open: a regular file, no link another user could
  // have planted, its size checked by fstat before a byte is mapped.
  int fd = -1;
  try {
    fd = platform::files::OpenSafely(path, O_RDONLY, static_cast<int64_t>(largest));
  } catch (const platform::RunTimeError& e) {
    *why = e.reason().empty() ? e.what() : e.reason();
    return nullptr;
  }
  struct stat st {};
  std::unique_ptr<FileMap> map(new FileMap);
  why->clear();
  if (fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
  } else if (st.st_size > 0) {
    void* base = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
      *why = std::string("cannot be mapped: ") + std::strerror(errno);
    } else {
      map->base_ = static_cast<const char*>(base);
      map->size_ = static_cast<size_t>(st.st_size);
    }
  }
  ::close(fd);
  if (!why->empty()) return nullptr;
  return map;
}

std::unique_ptr<Mapped> Mapped::Open(const std::string& path, std::string* why) {
  std::unique_ptr<FileMap> map = FileMap::Open(path, kLargest, why);
  if (!map) return nullptr;
  std::unique_ptr<Mapped> file(new Mapped);
  file->base_ = map->Bytes().data();
  file->size_ = map->Bytes().size();
  file->map_ = std::move(map);
  if (file->size_ < sizeof(Header)) {
    *why = "too short";
    return nullptr;
  }
  if (!file->Check(why)) return nullptr;
  return file;
}

std::unique_ptr<Mapped> Mapped::FromBytes(std::string_view bytes, std::string* why) {
  std::unique_ptr<Mapped> file(new Mapped);
  file->base_ = bytes.data();
  file->size_ = bytes.size();
  if (bytes.size() < sizeof(Header) || reinterpret_cast<uintptr_t>(bytes.data()) % 8 != 0) {
    *why = "too short";
    return nullptr;
  }
  if (!file->Check(why)) return nullptr;
  return file;
}

bool Mapped::Check(std::string* why) {
  header_ = reinterpret_cast<const Header*>(base_);
  const Header& h = *header_;
  *why = "not a search file of this version";
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.fileBytes != size_) return false;
  *why = "damaged";
  if (!Within(h.versesAt, uint64_t{h.verseCount} * sizeof(Verse), size_) ||
      !Within(h.textAt, h.textBytes, size_) || !Within(h.foldedAt, h.textBytes, size_) ||
      !Within(h.wordsAt, uint64_t{h.wordCount} * sizeof(Word), size_) ||
      !Within(h.wordTextAt, h.wordBytes, size_) ||
      !Within(h.postingsAt, uint64_t{h.postingCount} * sizeof(uint32_t), size_) ||
      !Within(h.recordsAt, h.recordBytes, size_) || h.versesAt % 4 != 0 || h.wordsAt % 4 != 0 ||
      h.postingsAt % 4 != 0) {
    return false;
  }
  verses_ = reinterpret_cast<const Verse*>(base_ + h.versesAt);
  words_ = reinterpret_cast<const Word*>(base_ + h.wordsAt);
  postings_ = reinterpret_cast<const uint32_t*>(base_ + h.postingsAt);
  for (uint32_t n = 0; n < h.verseCount; ++n) {
    const uint32_t end = n + 1 < h.verseCount ? verses_[n + 1].text : h.textBytes;
    if (verses_[n].text >= end || end > h.textBytes) return false;
  }
  for (uint32_t n = 0; n < h.wordCount; ++n) {
    const Word& w = words_[n];
    if (!Within(w.text, w.length, h.wordBytes) || !Within(w.postings, w.count, h.postingCount)) {
      return false;
    }
  }
  if (h.bookFirstVerse[67] != h.verseCount) return false;
  for (uint32_t n = 0; n < h.postingCount; ++n) {
    if (postings_[n] >= h.verseCount) return false;
  }
  for (int b = 1; b <= 66; ++b) {
    if (h.bookFirstVerse[b] > h.bookFirstVerse[b + 1] ||
        !Within(h.bookRecordsAt[b], h.bookBytes[b], h.recordBytes)) {
      return false;
    }
  }
  why->clear();
  return true;
}

std::string_view Mapped::Text(uint32_t n) const {
  const uint32_t end = n + 1 < header_->verseCount ? verses_[n + 1].text : header_->textBytes;
  return {base_ + header_->textAt + verses_[n].text, end - verses_[n].text - 1};
}

std::string_view Mapped::Folded(uint32_t n) const {
  const uint32_t end = n + 1 < header_->verseCount ? verses_[n + 1].text : header_->textBytes;
  return {base_ + header_->foldedAt + verses_[n].text, end - verses_[n].text - 1};
}

std::string_view Mapped::Records(int book, int64_t bookBytes) const {
  if (book < 1 || book > 66 || header_->bookBytes[book] != bookBytes) return {};
  return {base_ + header_->recordsAt + header_->bookRecordsAt[book], header_->bookBytes[book]};
}

std::string_view Mapped::WordText(const Word& word) const {
  return {base_ + header_->wordTextAt + word.text, word.length};
}

std::span<const uint32_t> Mapped::Postings(std::string_view word) const {
  const Word* end = words_ + header_->wordCount;
  const Word* at = std::lower_bound(
      words_, end, word, [&](const Word& w, std::string_view key) { return WordText(w) < key; });
  if (at == end || WordText(*at) != word) return {};
  return {postings_ + at->postings, at->count};
}

std::vector<uint32_t> Mapped::PrefixPostings(std::string_view prefix) const {
  const Word* end = words_ + header_->wordCount;
  const Word* at = std::lower_bound(
      words_, end, prefix, [&](const Word& w, std::string_view key) { return WordText(w) < key; });
  std::vector<uint32_t> verses;
  for (; at != end && WordText(*at).substr(0, prefix.size()) == prefix; ++at) {
    verses.insert(verses.end(), postings_ + at->postings, postings_ + at->postings + at->count);
  }
  std::sort(verses.begin(), verses.end());
  verses.erase(std::unique(verses.begin(), verses.end()), verses.end());
  return verses;
}

std::vector<uint32_t> Mapped::Inside(std::string_view letters, uint32_t first,
                                     uint32_t last) const {
  std::vector<uint32_t> verses;
  last = std::min(last, header_->verseCount);
  if (letters.empty() || first >= last) return verses;
  const char* folded = base_ + header_->foldedAt;
  const char* from = folded + verses_[first].text;
  const char* end = folded + (last < header_->verseCount ? verses_[last].text : header_->textBytes);
  uint32_t verse = first;
  while (from < end) {
    const void* hit = memmem(from, static_cast<size_t>(end - from), letters.data(), letters.size());
    if (hit == nullptr) break;
    const uint32_t offset = static_cast<uint32_t>(static_cast<const char*>(hit) - folded);
    while (verse + 1 < last && verses_[verse + 1].text <= offset) ++verse;
    const uint32_t verseEnd =
        verse + 1 < header_->verseCount ? verses_[verse + 1].text : header_->textBytes;
    // One hit a verse: the next look starts at the next verse.
    verses.push_back(verse);
    from = folded + verseEnd;
  }
  return verses;
}

std::string Build(const std::vector<BookForSearch>& books) {
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  std::vector<Verse> verses;
  std::string text, folded, records;
  std::map<std::string, std::vector<uint32_t>> words;
  size_t next = 0;
  for (int book = 1; book <= 66; ++book) {
    h.bookFirstVerse[book] = static_cast<uint32_t>(verses.size());
    h.bookRecordsAt[book] = static_cast<uint32_t>(records.size());
    while (next < books.size() && books[next].number < book) ++next;
    if (next >= books.size() || books[next].number != book) continue;
    const BookForSearch& b = books[next];
    h.bookBytes[book] = static_cast<uint32_t>(b.bytes.size());
    for (char c : b.bytes) records += Cp437Upper(c);
    const int32_t lineCount = static_cast<int32_t>((b.bytes.size() + 79) / 80);
    for (const search_query::Unit& unit : search_query::UnitsOf(b.places, lineCount)) {
      const std::string verseText = search_query::UnitText(unit, b.bytes.data(), b.bytes.size());
      if (verseText.empty()) continue;
      const uint32_t number = static_cast<uint32_t>(verses.size());
      verses.push_back({static_cast<uint32_t>(text.size()), static_cast<uint32_t>(unit.firstLine),
                        static_cast<uint16_t>(std::min(unit.lines, 65535)),
                        static_cast<uint16_t>(unit.chapter), static_cast<uint16_t>(unit.verse),
                        static_cast<uint8_t>(book), 0});
      text += verseText;
      text += '\n';
      const std::string verseFolded = platform::SearchFolded(verseText);
      folded += verseFolded;
      folded += '\n';
      for (size_t i = 0; i < verseFolded.size();) {
        if (!platform::IsWordByte(static_cast<unsigned char>(verseFolded[i]))) {
          ++i;
          continue;
        }
        size_t end = i;
        while (end < verseFolded.size() &&
               platform::IsWordByte(static_cast<unsigned char>(verseFolded[end]))) {
          ++end;
        }
        std::vector<uint32_t>& list =
            words[verseFolded.substr(i, std::min<size_t>(end - i, 65535))];
        if (list.empty() || list.back() != number) list.push_back(number);
        i = end;
      }
    }
  }
  h.bookFirstVerse[67] = static_cast<uint32_t>(verses.size());
  h.verseCount = static_cast<uint32_t>(verses.size());
  h.wordCount = static_cast<uint32_t>(words.size());
  h.textBytes = static_cast<uint32_t>(text.size());
  h.recordBytes = static_cast<uint32_t>(records.size());
  std::vector<Word> wordTable;
  std::string wordText;
  std::vector<uint32_t> postings;
  for (const auto& [word, list] : words) {
    wordTable.push_back({static_cast<uint32_t>(wordText.size()),
                         static_cast<uint32_t>(postings.size()), static_cast<uint32_t>(list.size()),
                         static_cast<uint16_t>(word.size()), 0});
    wordText += word;
    postings.insert(postings.end(), list.begin(), list.end());
  }
  h.postingCount = static_cast<uint32_t>(postings.size());
  h.wordBytes = static_cast<uint32_t>(wordText.size());
  // The sections, each on a 4-byte boundary.
  auto align = [](size_t at) { return (at + 7) & ~size_t{7}; };
  size_t at = align(sizeof h);
  h.versesAt = static_cast<uint32_t>(at);
  at = align(at + verses.size() * sizeof(Verse));
  h.wordsAt = static_cast<uint32_t>(at);
  at = align(at + wordTable.size() * sizeof(Word));
  h.postingsAt = static_cast<uint32_t>(at);
  at = align(at + postings.size() * sizeof(uint32_t));
  h.textAt = static_cast<uint32_t>(at);
  at += text.size();
  h.foldedAt = static_cast<uint32_t>(at);
  at += text.size();
  h.wordTextAt = static_cast<uint32_t>(at);
  at += wordText.size();
  h.recordsAt = static_cast<uint32_t>(at);
  at += records.size();
  h.fileBytes = static_cast<uint32_t>(at);
  std::string out(at, '\0');
  Put(out, 0, h);
  if (!verses.empty())
    std::memcpy(out.data() + h.versesAt, verses.data(), verses.size() * sizeof(Verse));
  if (!wordTable.empty())
    std::memcpy(out.data() + h.wordsAt, wordTable.data(), wordTable.size() * sizeof(Word));
  if (!postings.empty())
    std::memcpy(out.data() + h.postingsAt, postings.data(), postings.size() * sizeof(uint32_t));
  std::memcpy(out.data() + h.textAt, text.data(), text.size());
  std::memcpy(out.data() + h.foldedAt, folded.data(), folded.size());
  std::memcpy(out.data() + h.wordTextAt, wordText.data(), wordText.size());
  std::memcpy(out.data() + h.recordsAt, records.data(), records.size());
  return out;
}

}  // namespace search_file
