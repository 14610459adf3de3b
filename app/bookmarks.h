// Where each caller left off: for a user name and a translation, the book and
// its top line, and the translation the caller chose last. Kept in an SQLite
// database in the door's directory (the settings' bookmarks key) that every
// node of the board shares: WAL journal, one connection a session kept from
// its first use, a busy time-out waited in short steps, one short transaction
// per change. A missing, locked or damaged database never stops
// a session: it is one line in lampwright.log and no bookmark. The guest
// (the settings' guest name, which strangers share) keeps nothing and finds
// nothing, so no caller sees another's place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bookmarks {

struct Place {
  int book = 0;  // 1 to 66
  int32_t topLine = 1;
};

/// Keeps `place` as where `user` left off in `translation`.
void Save(const std::string& user, const std::string& translation, Place place);
/// Where `user` left off in `translation`; none when nothing is kept or the
/// database cannot be read.
std::optional<Place> Find(const std::string& user, const std::string& translation);
/// Keeps `translation` as the one `user` reads.
void SaveTranslation(const std::string& user, const std::string& translation);
/// The translation `user` chose last; "" when none is kept.
std::string FindTranslation(const std::string& user);

/// Keeps chapter `chapter` of book `book` as read by `user` on day `day` of
/// reading plan `plan` (the plan file's name). The plan's progress, as the
/// bookmark, is neither kept nor found for the guest.
void MarkPlanChapter(const std::string& user, const std::string& plan, int day, int book,
                     int chapter);
/// The chapters (book, chapter) `user` has read of day `day` of `plan`.
std::vector<std::pair<int, int>> PlanChaptersRead(const std::string& user, const std::string& plan,
                                                  int day);
/// Keeps day `day` of `plan` as finished by `user` on the date `on` (days
/// since 1970-01-01); a day finished before keeps its first date.
void FinishPlanDay(const std::string& user, const std::string& plan, int day, int64_t on);
/// The days of `plan` `user` has finished, each with the date it was.
std::vector<std::pair<int, int64_t>> PlanDaysFinished(const std::string& user,
                                                      const std::string& plan);

/// The database's path: the settings' bookmarks key, in the door's directory.
std::string DatabasePath();

/// Saves the open book's place for the session's caller when it goes out of
/// scope, however the viewer is left (the door's end unwinds through it).
class SaveOnLeaving {
 public:
  SaveOnLeaving() = default;
  ~SaveOnLeaving();
  SaveOnLeaving(const SaveOnLeaving&) = delete;
  SaveOnLeaving& operator=(const SaveOnLeaving&) = delete;
};

}  // namespace bookmarks
