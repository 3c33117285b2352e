# The wordings of each kind of speech the reading must take, as timed
# scripts with their expect files (python3 gen.py writes them). Each kind is
# written in ten wordings: formal, conversational and as a recogniser prints
# it (lowercase, numbers as words, few marks).
def write(name, rows):
    t = 3.0
    script, expect = [], ["line\tt\tkind\texpected\ttext"]
    for i, (kind, expected, text) in enumerate(rows, 1):
        t += 1.2 + 0.42 * len(text.split())
        script.append(f"{t:.1f}\t{text}")
        if kind:
            expect.append(f"{i}\t{t:.1f}\t{kind}\t{expected}\t{text}")
    open(name + ".script", "w").write("\n".join(script) + "\n")
    open(name + ".expect.tsv", "w").write("\n".join(expect) + "\n")

filler = [
    "I want you to notice how ordinary these people were.",
    "They had jobs and families and worries just like we do.",
    "And the Lord met them right where they were standing.",
    "Somebody say amen.",
    "Stay with me now, we are getting to the good part.",
]

def f(i):
    return ("", "", filler[i % len(filler)])

# Requests in ordinary words, inside the main text.
w_requests = [
    ("R", "Mark 6", "Good morning, please turn in your Bibles to Mark chapter 6."),
    f(0),
    ("C", "Mark 6:3", "Hear now the words of verse 3."),
    f(1),
    ("C", "Mark 6:7", "Let us attend to verse 7."),
    f(2),
    ("C", "Mark 6:12", "I direct your attention to verse 12."),
    f(3),
    ("C", "Mark 6:17", "Skip on down to verse 17 with me real quick."),
    f(4),
    ("C", "Mark 6:14", "Come back with me to verse 14 for a second."),
    f(0),
    ("C", "Mark 6:20", "Slide on down to verse 20 now."),
    f(1),
    ("C", "Mark 6:22", "Let's hop back over to our text, verse 22."),
    f(2),
    ("C", "Mark 6:34", "drop down to verse thirty four"),
    f(3),
    ("C", "Mark 6:31", "now back up to verse thirty one in our passage"),
    f(4),
    ("C", "Mark 6:41", "go on over to verse forty one"),
]

# The readings of a service as places.
w_readings = [
    ("R", "Isaiah 40:28-31", "The first reading is from the prophet Isaiah, chapter 40, verses 28 through 31."),
    f(0),
    ("R", "Luke 5:1-11", "The Gospel today is Luke chapter 5, verses 1 to 11."),
    f(1),
    ("R", "Psalm 103:1", "The psalm this morning was Psalm 103, verse 1."),
    f(2),
    ("C", "Isaiah 40:31", "Go back to the first reading, verse 31."),
    f(3),
    ("C", "Luke 5:8", "Now return to the Gospel, verse 8."),
    f(4),
    ("C", "Psalm 103:2", "back in the psalm verse two"),
    f(0),
    ("C", "Luke 5:10", "and in the gospel at verse ten"),
]

# An announced reading with its range.
w_ranges = [
    ("R", "John 5:19-24", "Our reading this morning is John chapter 5, beginning at verse 19 and reading through verse 24."),
    f(0), f(1),
    ("R", "Mark 10:46-52", "Turn to Mark 10, starting with verse 46 and going on to verse 52."),
    f(2), f(3),
    ("R", "Acts 16:25-34", "we'll read acts sixteen from verse twenty five down to verse thirty four"),
    f(4), f(0),
    ("R", "Isaiah 40:28-31", "The lesson is Isaiah 40, verses 28 to 31."),
    f(1), f(2),
    ("R", "Luke 15:11-24", "Luke 15, from verse 11 all the way to verse 24."),
    f(3), f(4),
    ("R", "Ephesians 6:10-18", "Ephesians 6, reading from verse 10 on through verse 18."),
    f(0), f(1),
    ("R", "James 1:2-8", "james one starting at verse two and running through verse eight"),
    f(2), f(3),
    ("R", "Genesis 22:1-14", "Genesis chapter 22, begin with verse 1 and read to verse 14."),
    f(4), f(0),
    ("R", "Romans 12:1-8", "Open to Romans 12, verses one through eight."),
    f(1), f(2),
    ("R", "Colossians 3:12-17", "colossians three beginning in verse twelve and reading to verse seventeen"),
]

# The next chapter, named with or without its number, then a verse of it.
w_next_chapter = [
    ("R", "Romans 11:36", "Turn with me to Romans 11, verse 36."),
    ("C", "Romans 12:1-2", "And on into the very next chapter, chapter 12, verses 1 and 2."),
    ("C", "Romans 12:2", "Verse two."),
    f(0),
    ("R", "Hebrews 11:40", "Let's read Hebrews 11 verse 40."),
    ("C", "Hebrews 12:1", "Keep going right into chapter 12, verse 1."),
    ("C", "Hebrews 12:2", "Now verse 2."),
    f(1),
    ("R", "John 2:25", "open to john chapter two verse twenty five"),
    ("C", "John 3:1", "then straight on into chapter three verse one"),
    ("C", "John 3:2", "and verse two"),
    f(2),
    ("R", "Acts 8:40", "Go to Acts chapter 8, verse 40."),
    ("C", "Acts 9:1", "The following chapter, chapter 9, verse 1, picks it up."),
    ("C", "Acts 9:2", "Look at verse 2."),
    f(3),
    ("R", "Genesis 6:22", "Turn to Genesis 6 verse 22."),
    ("C", "Genesis 7:1", "Now the next chapter, verse 1."),
    ("C", "Genesis 7:2", "Next verse."),
    f(4),
    ("R", "Mark 6:56", "now turn to mark six fifty six"),
    ("C", "Mark 7:1-2", "carry on into chapter seven verses one and two"),
    ("C", "Mark 7:3", "now verse three"),
]

# A hymn's verse, the song named as it starts: nothing moves.
w_hymn = [
    ("R", "Psalm 100", "Let's go to Psalm 100."),
    ("N", "nothing", "Please stand and sing it with the choir, the Old Hundredth."),
    f(0),
    ("N", "nothing", "Verse 3 is for the choir alone, and then we all come in."),
    f(1),
    ("N", "nothing", "Verse two will be sung by the men only."),
    f(2),
    ("N", "nothing", "verse four the ladies take it by themselves"),
    f(3),
    ("N", "nothing", "The third verse we will hum quietly together."),
    f(4),
    ("N", "nothing", "Verse 5 is where the sopranos come in."),
    f(0),
    ("N", "nothing", "verse one everybody sings together"),
    f(1),
    ("N", "nothing", "On the second verse the children ring their bells."),
    f(2),
    ("N", "nothing", "Verse four, the choir sings it alone, and we stand for the last."),
    f(3),
    ("N", "nothing", "Verse 2 is the one the band plays softly."),
    f(4),
    ("N", "nothing", "and verse three we sing without the piano"),
]

# Ranges said at any pace: the first verse never shows alone.
w_pace = [
    ("R", "Proverbs 3:5-6", "Proverbs three five and six."),
    f(0),
    ("R", "Romans 8:28-30", "Romans 8 28 through 30."),
    f(1),
    ("R", "John 14:1-3", "John 14, verses 1 through 3."),
    f(2),
    ("C", "John 14:16-18", "Read verses 16 to 18 with me."),
    f(3),
    ("C", "John 14:22-23", "verses twenty two and twenty three"),
    f(4),
    ("R", "Philippians 4:6-7", "Philippians 4, 6 and 7."),
    f(0),
    ("R", "Matthew 11:28-30", "matthew eleven twenty eight to thirty"),
    f(1),
    ("C", "Matthew 11:29-30", "Look at verses 29 and 30."),
    f(2),
    ("R", "Hebrews 12:1-2", "hebrews twelve one and two"),
    f(3),
    ("R", "Isaiah 40:30-31", "Isaiah forty, thirty and thirty one."),
]

# A request ended by a colon, the verse read after it.
w_colon = [
    ("R", "Luke 15:11", "Turn to Luke 15, verse 11."),
    f(0),
    ("C", "Luke 15:13", "Then the 13th verse: and not many days after the younger son gathered all together."),
    f(1),
    ("C", "Luke 15:12", "Verse 12: and the younger of them said to his father."),
    f(2),
    ("C", "Luke 15:17", "now verse seventeen: and when he came to himself"),
    f(3),
    ("C", "Luke 15:18", "Next verse: I will arise and go to my father."),
    f(4),
    ("C", "Luke 15:20", "Look at verse 20: and he arose, and came to his father."),
    f(0),
    ("C", "Luke 15:22", "And then verse twenty two: but the father said to his servants."),
    f(1),
    ("C", "Luke 15:21", "Back a verse: and the son said unto him, Father, I have sinned."),
    f(2),
    ("C", "Luke 15:24", "Here is verse 24: for this my son was dead, and is alive again."),
    f(3),
    ("C", "Luke 15:28", "the twenty eighth verse: and he was angry and would not go in"),
    f(4),
    ("C", "Luke 15:32", "Finally, verse 32: it was meet that we should make merry."),
]

# Passing mentions: nothing goes up.
w_mentions = [
    ("N", "nothing", "You see John 3:16 on signs at ball games."),
    f(0),
    ("N", "nothing", "Every child in our Sunday school memorized Psalm 23."),
    f(1),
    ("N", "nothing", "my grandmother had romans eight twenty eight on her fridge"),
    f(2),
    ("N", "nothing", "People get Jeremiah 29:11 tattooed on their arms."),
    f(3),
    ("N", "nothing", "We all learned John 3:16 as kids."),
    f(4),
    ("N", "nothing", "Philippians 4:13 is printed on half the T-shirts at the mall."),
    f(0),
    ("N", "nothing", "You can buy Psalm 46:10 on a coffee mug in any gift shop."),
    f(1),
    ("N", "nothing", "i grew up with john three sixteen on every bumper sticker in town"),
    f(2),
    ("N", "nothing", "Half the country can quote John 3:16 from memory."),
    f(3),
    ("N", "nothing", "they painted proverbs three five on the wall of my school"),
    f(4),
    ("N", "nothing", "You see John 3:16 on banners at football games."),
    f(0),
    ("N", "nothing", "Romans 8:28 is on every coffee mug in America."),
    f(1),
    ("N", "nothing", "I memorised Romans 6:23 in Sunday school."),
    f(2),
    ("N", "nothing", "we all learned psalm twenty three as children"),
    f(3),
    ("N", "nothing", "Proverbs 3:5 hangs on the wall of my grandmother's kitchen."),
    f(4),
    ("N", "nothing", "isaiah forty thirty one is printed on half the posters in the bookstore"),
    f(0),
    ("N", "nothing", "The verse everybody knows is John 3:16."),
    f(1),
    ("N", "nothing", "Jeremiah 29:11 is on every graduation card I have ever been given."),
    f(2),
    ("N", "nothing", "you see john three sixteen on the signs at every football game"),
    f(3),
    ("N", "nothing", "Psalm 23 was stitched on a pillow in my aunt's living room."),
    f(4),
    ("N", "nothing", "John 3:16, the verse everybody knows, is printed on every ticket."),
    f(0),
    ("N", "nothing", "Philippians 4:13 shows up on every athlete's eye black."),
    f(1),
    ("N", "nothing", "romans eight twenty eight was on a banner in my mother's kitchen"),
]

# A chapter and verse in figures set off by commas after a book.
w_commas = [
    ("R", "John 3:16", "John, 3:16, says it plainly."),
    f(0),
    ("R", "Romans 8:28", "Romans, 8:28, tells us all things work together for good."),
    f(1),
    ("R", "Luke 15:20", "Luke, 15:20, the father ran to him."),
    f(2),
    ("R", "James 1:5", "James, 1:5, if any of you lack wisdom."),
    f(3),
    ("R", "Ruth 1:16", "Ruth, 1:16, whither thou goest, I will go."),
    f(4),
    ("R", "Mark 10:45", "And Mark, 10:45, gives the reason he came."),
    f(0),
    ("R", "Jude 1:24", "jude, 1:24, now unto him that is able to keep you"),
    f(1),
    ("R", "Acts 1:8", "acts, 1:8, ye shall receive power"),
    f(2),
    ("R", "Titus 2:11", "Titus, 2:11, the grace of God hath appeared."),
    f(3),
    ("R", "Daniel 3:17", "Daniel, 3:17, our God is able to deliver us."),
]

# A verse number acted on in one chapter while the words read aloud after it
# are another chapter's verse of that number (a citation's, a reading's):
# the verse read replaces it, and the place follows. Reading on in the verse
# shown, or into its next, changes nothing.
w_read_aloud = [
    ("R", "Luke 15:11", "Turn to Luke 15, verse 11."),
    ("R", "Romans 2:4", "Paul says it in Romans 2, verse 4: the goodness of God leadeth thee to repentance."),
    ("C", "Luke 15:20", "Back in our text, verse 20."),
    ("A", "Luke 15:5 or Romans 2:5 or nothing", "And in verse 5 Paul goes on."),
    ("R", "Romans 2:5", "But after thy hardness and impenitent heart treasurest up unto thyself wrath against the day of wrath."),
    f(0),
    ("R", "John 15:1", "Let's look at John chapter 15."),
    ("R", "Galatians 5:22", "Remember what Galatians five twenty two says, the fruit of the Spirit is love, joy, peace."),
    ("R", "John 15:4", "Okay, back to John 15, verse 4."),
    ("A", "John 15:23 or Galatians 5:23 or nothing", "Now verse 23."),
    ("R", "Galatians 5:23", "Meekness, temperance, against such there is no law."),
    f(1),
    ("R", "Psalm 103", "our text this morning is psalm one hundred three"),
    ("R", "Isaiah 40:31", "isaiah forty verse thirty one they that wait upon the lord shall renew their strength"),
    ("C", "Psalms 103:2", "back in our text verse two"),
    ("A", "Psalms 103:5 or Isaiah 40:5 or nothing", "and verse five"),
    ("R", "Isaiah 40:5", "and the glory of the lord shall be revealed and all flesh shall see it together"),
    f(2),
    ("R", "Isaiah 40:6-8", "The first reading is from Isaiah chapter 40, verses 6 to 8."),
    ("R", "Luke 15:1", "The Gospel is from Luke chapter 15, beginning at verse 1."),
    ("C", "Luke 15:4", "Look now at verse 4."),
    ("A", "Luke 15:8 or Isaiah 40:8 or nothing", "Verse 8."),
    ("R", "Isaiah 40:8", "The grass withereth, the flower fadeth: but the word of our God shall stand for ever."),
    f(3),
    ("R", "Ephesians 2:1", "Turn with me to Ephesians chapter 2, beginning at verse 1."),
    ("R", "Isaiah 53:6", "Isaiah said it long before, in Isaiah 53:6."),
    ("A", "Ephesians 2:5 or Isaiah 53:5 or nothing", "Look at verse 5."),
    ("R", "Isaiah 53:5", "He was wounded for our transgressions, he was bruised for our iniquities."),
    f(4),
    ("R", "Genesis 22", "this morning we are in genesis chapter twenty two"),
    ("R", "Hebrews 11:17", "hebrews eleven seventeen tells the same story"),
    ("A", "Genesis 22:18 or Hebrews 11:18 or nothing", "and verse eighteen"),
    ("R", "Hebrews 11:18", "of whom it was said that in isaac shall thy seed be called"),
    f(0),
    ("R", "Colossians 3:12", "Please turn to Colossians 3, beginning at verse 12."),
    ("R", "Ephesians 4:32", "Ephesians 4:32 says the same."),
    ("C", "Colossians 3:13", "Back in our text, verse 13."),
    ("N", "nothing", "Forbearing one another, and forgiving one another, if any man have a quarrel against any."),
    ("N", "nothing", "And above all these things put on charity, which is the bond of perfectness."),
    f(1),
    ("R", "Mark 10:13", "Our text this morning is Mark 10:13."),
    ("R", "Psalms 127:3", "Psalm 127:3 says children are an heritage of the Lord."),
    ("C", "Mark 10:14", "Back in our text, verse 14."),
    ("N", "nothing", "Jesus was much displeased, and he said, suffer the little children to come unto me."),
    ("N", "nothing", "Every parent in this room knows what a heritage children are."),
    f(2),
    ("R", "Psalm 23", "Let's read Psalm 23 together this morning."),
    ("R", "John 10:11", "Jesus said it in John 10:11, I am the good shepherd."),
    ("C", "Psalms 23:4", "Okay, back to our text, verse 4."),
    ("A", "Psalms 23:3 or John 10:3 or nothing", "Now verse 3, y'all."),
    ("R", "John 10:3", "To him the porter openeth, and the sheep hear his voice, and he calleth his own sheep by name."),
    f(3),
    ("R", "Acts 2:1", "open your bibles to acts chapter two starting at verse one"),
    ("R", "Joel 2:28", "joel two twenty eight and it shall come to pass afterward that i will pour out my spirit upon all flesh"),
    ("C", "Acts 2:4", "back in our text verse four"),
    ("A", "Acts 2:29 or Joel 2:29 or nothing", "and then verse twenty nine"),
    ("R", "Joel 2:29", "and also upon the servants and upon the handmaids in those days will i pour out my spirit"),
]

# "Verse N" while more than one chapter is being read: what is known at the
# number. A request that names its passage, and a number just after the
# verse shown (reading on in a citation behind the main text's place, or in
# the place itself), go up with the word after the number; a number that may
# read on in the main text as well waits for the words read after it.
w_known_at_number = [
    ("R", "Luke 15:11", "Please turn in your Bibles to Luke chapter 15, beginning at verse 11."),
    ("R", "Romans 5:8", "Paul says in Romans 5:8 that God commendeth his love toward us."),
    ("C", "Luke 15:20", "Let us return to our text, at verse 20."),
    ("R", "Ezekiel 18:23", "Ezekiel 18:23 asks, Have I any pleasure at all that the wicked should die?"),
    ("C", "Luke 15:22", "Come back now to our passage, verse 22, and the best robe."),
    ("R", "Acts 3:19", "Acts 3:19 says, Repent ye therefore, and be converted."),
    ("C", "Luke 15:24", "Returning to the main text, verse 24, for this my son was dead."),
    f(0),
    ("R", "Mark 5:25", "Y'all turn with me to Mark 5, starting at verse 25."),
    ("R", "Luke 8:44", "Doctor Luke, Luke 8:44, says she touched the border of his garment."),
    ("C", "Mark 5:29", "Come on back to our text, verse 29, y'all, and straightway the fountain of her blood was dried up."),
    ("R", "Matthew 9:22", "Matthew 9:22 says Jesus turned him about."),
    ("C", "Mark 5:30", "Okay, back in our text, verse 30, y'all, Jesus knew that virtue had gone out of him."),
    ("R", "Matthew 14:36", "Matthew 14:36 says as many as touched were made perfectly whole."),
    ("C", "Mark 5:34", "Now go back up in our text to verse 34, daughter, thy faith hath made thee whole."),
    f(1),
    ("R", "John 11:1", "turn with me to john chapter eleven starting at verse one"),
    ("R", "1 Corinthians 15:26", "first corinthians fifteen twenty six the last enemy that shall be destroyed is death"),
    ("C", "John 11:25", "back in our text verse twenty five jesus said unto her i am the resurrection and the life"),
    ("R", "Acts 2:24", "acts two twenty four whom god hath raised up having loosed the pains of death"),
    ("C", "John 11:35", "come back to our text verse thirty five jesus wept"),
    ("C", "John 11:38", "okay back to the main text verse thirty eight jesus therefore again groaning in himself"),
    ("R", "Revelation 21:4", "revelation twenty one four god shall wipe away all tears from their eyes"),
    ("C", "John 11:21", "now in our passage verse twenty one lord if thou hadst been here my brother had not died"),
    f(2),
    ("R", "Luke 15:20", "Please turn to Luke chapter 15, beginning at verse 20: And he arose, and came to his father."),
    ("R", "Psalms 103:8", "The psalmist puts it in Psalm 103, verse 8: The Lord is merciful and gracious."),
    ("C", "Psalms 103:9", "And verse 9: He will not always chide, neither will he keep his anger for ever."),
    ("C", "Psalms 103:11", "Then the eleventh verse: For as the heaven is high above the earth."),
    ("C", "Luke 15:20", "Back in our text at verse 20."),
    ("C", "Luke 15:21", "And verse 21: And the son said unto him, Father, I have sinned against heaven."),
    ("C", "Luke 15:22", "Verse 22. But the father said to his servants, Bring forth the best robe."),
    f(3),
    ("R", "John 4:7", "Okay y'all, turn with me to John chapter 4, starting at verse 7."),
    ("R", "Jeremiah 2:13", "Jeremiah 2:13 says they forsook the fountain of living waters."),
    ("C", "John 4:14", "Now verse 14, y'all: whosoever drinketh of the water that I shall give him shall never thirst."),
    ("C", "John 4:15", "Verse 15, y'all, the woman saith unto him, Sir, give me this water."),
    ("C", "John 4:17", "Skip on down to verse 17 real quick."),
    ("R", "Isaiah 12:3", "Isaiah 12:3 says with joy shall ye draw water out of the wells of salvation."),
    ("C", "Isaiah 12:4", "And then verse 4 says, in that day shall ye say, Praise the Lord."),
    f(4),
    ("R", "Romans 8:28", "turn with me to romans chapter eight starting at verse twenty eight"),
    ("R", "Psalms 37:25", "psalms thirty seven twenty five i have been young and now am old yet have i not seen the righteous forsaken"),
    ("C", "Psalms 37:26", "and verse twenty six he is ever merciful and lendeth and his seed is blessed"),
    ("C", "Romans 8:31", "back in our text verse thirty one what shall we then say to these things"),
    ("C", "Romans 8:32", "verse thirty two he that spared not his own son but delivered him up for us all"),
    ("C", "Romans 8:34", "and verse thirty four who is he that condemneth it is christ that died"),
]

# A clause after "verse N" in a passage being read: said of the text, the
# verse goes up with the clause's first word that tells; said of a hymn's
# verse, nothing moves; the passage named after the number ("of that
# psalm") is the one it goes to.
w_clauses = [
    ("R", "Acts 27:1", "Please turn in your Bibles to Acts chapter 27, beginning at verse 1."),
    f(0),
    ("C", "Acts 27:9", "Now verse 9, the fast was already past."),
    f(1),
    ("C", "Acts 27:13", "Drop down to verse 13 for a moment."),
    f(2),
    ("C", "Acts 27:14", "In verse 14 a tempestuous wind arose against them."),
    f(3),
    ("C", "Acts 27:20", "Verse 20, they lost all hope of being saved."),
    f(4),
    ("C", "Acts 27:21", "and verse twenty one paul stood forth in the midst of them"),
    f(0),
    ("C", "Acts 27:23", "Look at verse 23 with me, the angel of God stood by him."),
    f(1),
    ("C", "Acts 27:25", "verse twenty five he says be of good cheer"),
    f(2),
    ("C", "Acts 27:29", "Skip ahead to verse 29, the sailors cast four anchors."),
    f(3),
    ("C", "Acts 27:35", "Come on down to verse 35, y'all, he took bread and gave thanks."),
    f(4),
    ("C", "Acts 27:41", "verse forty one the ship ran aground"),
    f(0),
    ("C", "Acts 27:44", "And then verse 44, the very end of the chapter."),
    f(1),
    ("R", "Romans 8:31", "Our text this morning is Romans 8, verse 31."),
    ("R", "Psalms 46:1", "The psalmist says in Psalm 46, verse 1, God is our refuge and strength."),
    ("C", "Psalms 46:10", "Go down to the 10th verse of that psalm: Be still, and know that I am God."),
    ("C", "Romans 8:35", "Back in our text, verse 35, who shall separate us."),
    ("R", "Psalms 91:1", "psalm ninety one verse one he that dwelleth in the secret place"),
    ("C", "Psalms 91:11", "now verse eleven of that psalm he shall give his angels charge over thee"),
    ("C", "Romans 8:37", "Now verse 37 of our text, we are more than conquerors."),
    f(2),
    ("R", "Psalm 95", "Let's go to Psalm 95."),
    ("N", "nothing", "Please stand, and we will sing it together."),
    f(3),
    ("N", "nothing", "Verse two we'll sing together."),
    f(4),
    ("N", "nothing", "On verse four just the women."),
    f(0),
    ("N", "nothing", "Verse 1, the whole church sings it standing."),
    f(1),
    ("N", "nothing", "verse three the men take it alone"),
    f(2),
    ("N", "nothing", "Verse 5 goes to the soloist."),
    f(3),
    ("N", "nothing", "Verse three is just the organ, no voices."),
    f(4),
    ("N", "nothing", "and verse two the ladies on their own"),
    f(0),
    ("N", "nothing", "Verse 4, the last one, everybody sings out."),
    f(1),
    ("N", "nothing", "verse one is for the children's choir"),
    f(2),
    ("N", "nothing", "Verse 6, the band drops out and we sing it a cappella."),
]

# A clause after "verse N" in a passage being read, with no song up nor named
# for a minute: nobody is given a verse to sing, so the verse goes up with the
# word after its number, whatever that word may lead to.
w_clauses_no_song = [
    ("R", "Luke 8:22", "Please turn with me to Luke chapter 8, beginning at verse 22."),
    f(0),
    ("C", "Luke 8:23", "Verse 23, the boat was filling with water."),
    f(1),
    ("C", "Luke 8:24", "And in verse 24 the disciples woke him up."),
    f(2),
    ("C", "Luke 8:25", "Verse 25 is where he asks them, where is your faith?"),
    f(3),
    ("C", "Luke 8:26", "verse twenty six they arrived at the country of the gadarenes"),
    f(4),
    ("C", "Luke 8:27-28", "It's in verses 27 and 28, if you want to read ahead."),
    f(0),
    ("C", "Luke 8:30", "Look at verse 30 with the man's answer: Legion."),
    f(1),
    ("C", "Luke 8:33", "Verse 33, our Lord lets them go into the swine."),
    f(2),
    ("C", "Luke 8:35", "and then verse thirty five the whole town came out to see"),
    f(3),
    ("C", "Luke 8:38", "Verse 38 is for anyone who has ever been sent home."),
    f(4),
    ("C", "Luke 8:39", "verse thirty nine you go home and tell them"),
]

# A hymn's verse with the song named a little before, while a passage is
# being read: nothing moves, however its clause starts.
w_song_named = [
    ("R", "Psalm 121", "Our text this morning is Psalm 121."),
    f(0),
    ("N", "nothing", "In a moment we will stand and sing hymn 412, I Lift My Eyes Up to the Hills."),
    f(1),
    ("N", "nothing", "Verse 2 is for the choir alone."),
    f(2),
    ("N", "nothing", "verse three the men take it by themselves"),
    f(3),
    ("N", "nothing", "And verse 4, the sopranos carry the descant."),
    f(4),
    ("N", "nothing", "Verse one is where the organ comes in softly."),
    f(0),
    ("N", "nothing", "On verse 5 we will hum the melody together."),
    f(1),
    ("N", "nothing", "verse six everybody sings as loud as they can"),
    f(2),
    ("N", "nothing", "Verse 7 with the children's choir up front."),
    f(3),
    ("N", "nothing", "verse eight is just the piano and the soloist"),
    f(4),
    ("N", "nothing", "Verse 2, our band drops out and we sing a cappella."),
    f(0),
    ("N", "nothing", "And then verse 3 will be sung by the ladies."),
]

write("requests", w_requests)
write("readings", w_readings)
write("ranges", w_ranges)
write("next_chapter", w_next_chapter)
write("hymn_verses", w_hymn)
write("pace", w_pace)
write("colon", w_colon)
write("mentions", w_mentions)
write("commas", w_commas)
write("read_aloud", w_read_aloud)
write("known_at_number", w_known_at_number)
write("clauses", w_clauses)
write("clauses_no_song", w_clauses_no_song)
write("song_named", w_song_named)
