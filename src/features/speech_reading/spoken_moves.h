#pragma once

#include "features/speech_reading/sermon_command_classifier.h"

#include <QString>
#include <optional>

namespace qv::speech_reading {

// The move a normalised line asks for: the next or the previous verse, or a
// verse (or a few) of the open chapter; nullopt when it asks for none.
//
// A line asks for a move when, from its start or from a word that opens a
// request ("now", "okay", "let's", "please"), it is a request and nothing
// else: a few words that change nothing ("and", "can we"), a verb of showing
// ("go to", "look at", "read"), what to show ("the next verse", "back a
// verse", "verses 4 through 7") and a few closing words ("please", "with
// me"). What to show must end the line when it ends in "next" or "previous"
// ("the previous page", "what God is going to do next"); "verse 12" and "the
// next verse" may go on into the sentence after a verb ("look at verse 12
// where Paul says"), but not into what they are a verse of ("the next verse
// of that old hymn", "verse 3 of Amazing Grace"). A request after a
// reference in the same line ("John 3:16, now look at verse 18") is the
// reference's, which the line's detection shows. A request may also start
// at a verb of moving inside the line ("I love this. Go back a verse."), not
// where the verb has a subject ("where do we go next"). A line that points
// the listeners at a verse as the preacher reads on ("it says in verse 16",
// "in verse 16 he says", "down in verse 20") asks for it too, unless the
// verse is a song's or a poem's or the line speaks of another time ("next
// week we will see in verse 17").
std::optional<SermonCommand> spokenMove(const QString& normalizedLine);

// The move a line asks for, sentence by sentence (marks end them; a line
// without any is one sentence): the first sentence that asks for one, unless
// its cues say the verse is a song's or only mentioned (another time, a
// count, someone telling of it). A move is also a chapter of the book being
// read ("chapter 6 verses 1 and 2", "the next chapter"). Nothing once a
// sentence names a reference.
std::optional<SermonCommand> spokenMoveInLine(const QString& line);

} // namespace qv::speech_reading
