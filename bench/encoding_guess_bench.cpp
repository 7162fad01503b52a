// False alarms of the UTF-8 guess (looksLikeUtf8) on code page 932 texts, and its speed.
//
// The guess must not take code page 932 for UTF-8. It is measured on
// - the benchmark corpus, whole and cut into files of 1, 10, 100 and 1,000 lines;
// - real-looking Japanese of another make: sentences of common words (kanji,
//   hiragana, katakana, punctuation, ASCII, numbers), half-width katakana data
//   lines (names, addresses, product codes) and lines mixing all of them, as
//   files of 1, 10 and 100 lines;
// - random level-2 kanji with hiragana, the worst kind of Japanese for the rule;
// - every text of two bytes and every text of two characters, the shortest texts
//   that can pass by chance.
// Beside each figure: the rule first proposed (any multi-byte sequence), to show
// why it was not taken, and the share of the same texts recognised in UTF-8.
// Targets: no false alarm on the corpus and on the real-looking Japanese, down to
// files of one line; random level-2 kanji and the shortest texts are reported,
// not judged. Exit status 1 when a target is missed.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.h"
#include "text/cp932.h"
#include "text/encoding_guess.h"
#include "text/utf8.h"

namespace {

using namespace hemlet;
using bench::Random;

std::vector<std::string> cp932Of(std::initializer_list<const char*> utf8Words)
{
    std::vector<std::string> out;
    for (const char* w : utf8Words) {
        std::string bytes;
        if (cp932::fromUtf8(w, bytes)) {
            std::fprintf(stderr, "word not in code page 932: %s\n", w);
            std::exit(2);
        }
        out.push_back(bytes);
    }
    return out;
}

struct Words {
    std::vector<std::string> nouns = cp932Of(
        {"会社", "日本", "東京", "大阪", "時間", "問題", "情報", "表示", "予定", "構造", "能力", "十分", "資料", "説明",
         "確認", "今日", "明日", "昨年", "会議", "担当", "部長", "報告", "結果", "変更", "対応", "窓口", "電話", "住所",
         "氏名", "番号", "金額", "合計", "税込", "在庫", "商品", "注文", "発送", "請求", "契約", "鬱蒼", "齟齬", "薔薇",
         "檸檬", "纏綿", "髙橋", "﨑",   "①",    "Ⅲ",    "㈱",   "№",    "～",   "∥",    "－",   "￠",   "￡",   "￢"});
    std::vector<std::string> kana =
        cp932Of({"は",         "が",       "を",       "に",     "で",       "と",   "の",     "も",
                 "から",       "まで",     "について", "します", "しました", "です", "でした", "ください",
                 "ありがとう", "よろしく", "お願い",   "こと",   "もの",     "ため", "ように"});
    std::vector<std::string> katakana =
        cp932Of({"データ", "ファイル", "システム", "サービス", "メール", "パソコン", "ソフト", "テスト", "コード",
                 "メニュー", "ティー", "パーティー", "ヴァイオリン", "ウィンドウ", "センター", "ドキュメント"});
    std::vector<std::string> halfWidth =
        cp932Of({"ﾃﾞｰﾀ",    "ﾌｧｲﾙ",  "ｼｽﾃﾑ",       "ｻｰﾋﾞｽ",  "ﾃｽﾄ",   "ｺｰﾄﾞ",   "ﾒﾆｭｰ", "ﾔﾏﾀﾞ",  "ﾀﾛｳ",
                 "ｽｽﾞｷ",    "ﾊﾅｺ",   "ｶﾌﾞｼｷｶﾞｲｼｬ", "ﾄｳｷｮｳﾄ", "ｵｵｻｶﾌ", "ﾊﾟｰﾃｨｰ", "ﾃｨｰ",  "ｲﾝﾃﾘｱ", "ｾﾝﾀｰ",
                 "ﾄﾞｷｭﾒﾝﾄ", "ｶﾅ",    "ﾐﾅﾄｸ",       "ﾁﾖﾀﾞｸ",  "ﾆｼ",    "ﾋｶﾞｼ",   "ｷﾀ",   "ﾐﾅﾐ",   "ｻﾄｳ",
                 "ﾀﾅｶ",     "ﾜﾀﾅﾍﾞ", "ｲﾄｳ",        "ﾅｶﾑﾗ",   "ｺﾊﾞﾔｼ", "ｶﾄｳ",    "ﾖｼﾀﾞ", "ﾔﾏﾓﾄ",  "ｻｻｷ",
                 "ﾏﾂﾓﾄ",    "ｲﾉｳｴ",  "ｷﾑﾗ",        "ﾊﾔｼ",    "ｼﾐｽﾞ",  "ﾔﾏｻﾞｷ",  "ﾓﾘ",   "ｱﾍﾞ",   "ｲｹﾀﾞ"});
    std::vector<std::string> punctuation = cp932Of({"、", "。", "「", "」", "（", "）", "・", "：", "！", "？", "　"});
    std::vector<std::string> ascii =
        cp932Of({"OK",      "ID",   "PC",  "file.txt",     "2024", "10:30", "No.5", "A-12", "http://example.jp/",
                 "\\1,000", "(株)", "TEL", "03-1234-5678", "abc",  "x",     "=",    "#",    "100%",
                 "v2",      "CSV"});
};

// A sentence of words, as in a letter or a memo.
std::string sentence(Random& rnd, const Words& w)
{
    std::string s;
    for (std::size_t n = 2 + rnd.below(10); n > 0; --n) {
        const std::size_t roll = rnd.below(100);
        if (roll < 35)
            s += rnd.pick(w.nouns);
        else if (roll < 65)
            s += rnd.pick(w.kana);
        else if (roll < 75)
            s += rnd.pick(w.katakana);
        else if (roll < 80)
            s += rnd.pick(w.halfWidth);
        else if (roll < 90)
            s += rnd.pick(w.punctuation);
        else
            s += rnd.pick(w.ascii);
    }
    return s + rnd.pick(w.punctuation);
}

// A data line of half-width katakana and ASCII, as old business systems write them.
std::string dataLine(Random& rnd, const Words& w)
{
    std::string s = std::to_string(rnd.below(100000));
    for (std::size_t n = 1 + rnd.below(4); n > 0; --n) {
        s += rnd.percent(50) ? "," : " ";
        if (rnd.percent(75)) {
            s += rnd.pick(w.halfWidth);
            if (rnd.percent(40))
                s += " " + rnd.pick(w.halfWidth);
        } else {
            s += rnd.pick(w.ascii);
        }
    }
    return s;
}

// A line mostly ASCII with a Japanese word or two, as in source code or a log.
std::string asciiLine(Random& rnd, const Words& w)
{
    std::string s;
    for (std::size_t n = 1 + rnd.below(8); n > 0; --n) {
        s += rnd.pick(w.ascii) + " ";
        if (rnd.percent(15))
            s += rnd.percent(50) ? rnd.pick(w.halfWidth) : rnd.pick(w.nouns);
    }
    return s;
}

// The rule as first proposed, which two-byte sequences already satisfy; measured
// beside the one in use to show why it was not taken.
bool anyMultiByteRule(std::string_view text)
{
    return utf8::firstInvalid(text) == std::string_view::npos &&
           std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

struct Tally {
    std::size_t texts = 0;
    std::size_t nonAscii = 0;  // texts with a byte past ASCII: the ones that could pass
    std::size_t alarms = 0;
    std::size_t anyMultiByteAlarms = 0;
    std::size_t utf8Seen = 0;  // the same texts in UTF-8, recognised
    std::string firstAlarm;
    void add(std::string_view text, bool alsoUtf8 = true)
    {
        ++texts;
        if (std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return;
        ++nonAscii;
        if (looksLikeUtf8(text) && alarms++ == 0)
            firstAlarm = std::string(text.substr(0, 60));
        anyMultiByteAlarms += anyMultiByteRule(text);
        if (alsoUtf8)
            utf8Seen += looksLikeUtf8(cp932::toUtf8(text));
    }
};

// ASCII as it is, other bytes in hex.
std::string shown(std::string_view bytes)
{
    std::string out;
    char b[8];
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(b, sizeof b, "<%02X>", c);
            out += b;
        }
    }
    return out;
}

// A text of whole characters, as a code page 932 file holds them: no broken byte.
bool wholeCharacters(std::string_view bytes)
{
    const std::u16string text = cp932::toUtf16(bytes);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] < 0xD800 || text[i] > 0xDBFF)
            continue;
        const char32_t c = 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
        if (cp932::isBrokenByteCodePoint(c))
            return false;
    }
    return true;
}

double percentOf(std::size_t part, std::size_t whole)
{
    return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

bool report(const char* what, const Tally& t, bool judged, bool withUtf8 = true)
{
    const bool ok = !judged || t.alarms == 0;
    std::printf("  %-40s %9zu %9zu %7zu %9.5f %% %8zu %8.4f %%", what, t.texts, t.nonAscii, t.alarms,
                percentOf(t.alarms, t.nonAscii), t.anyMultiByteAlarms, percentOf(t.anyMultiByteAlarms, t.nonAscii));
    if (withUtf8)
        std::printf(" %8.4f %%", percentOf(t.utf8Seen, t.nonAscii));
    else
        std::printf(" %10s", "-");
    std::printf("  %s\n", !judged ? "(reported)" : ok ? "ok" : "FALSE ALARMS");
    if (t.alarms)
        std::printf("      first alarm: %s\n", shown(t.firstAlarm).c_str());
    return ok;
}

// Cuts a text with CR LF or LF breaks into files of n lines each.
Tally filesOf(const std::string& text, std::size_t n)
{
    Tally t;
    std::size_t start = 0, lines = 0, pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        if (++lines == n || pos == text.size()) {
            t.add(std::string_view(text).substr(start, pos - start));
            start = pos;
            lines = 0;
        }
    }
    return t;
}

template <class Run>
double bestSeconds(Run run)
{
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main()
{
    bool ok = true;
    std::printf(
        "UTF-8 guess on code page 932 texts: valid UTF-8 throughout with a three-byte sequence\n"
        "(alarms), beside the rule with any multi-byte sequence (any-mb); rates among the texts with a\n"
        "byte past ASCII. utf8-hit: the same texts converted to UTF-8, recognised.\n");
    std::printf("  %-40s %9s %9s %7s %11s %8s %10s %10s\n", "", "texts", "non-ASCII", "alarms", "rate", "any-mb",
                "rate", "utf8-hit");

    const std::string corpus = bench::makeCorpus(1000000);
    std::printf("benchmark corpus, 1,000,000 lines, %.1f MB\n", static_cast<double>(corpus.size()) / 1e6);
    Tally whole;
    whole.add(corpus);
    ok &= report("whole", whole, true);
    for (std::size_t n : {1000, 100, 10, 1}) {
        const std::string what = "files of " + std::to_string(n) + (n == 1 ? " line" : " lines");
        ok &= report(what.c_str(), filesOf(corpus, n), true);
    }

    const Words words;
    Random rnd(16);
    const struct {
        const char* name;
        std::string (*line)(Random&, const Words&);
    } kinds[] = {
        {"sentences", sentence}, {"half-width katakana data", dataLine}, {"ASCII with Japanese words", asciiLine}};
    std::string mixed;
    for (const auto& kind : kinds) {
        std::string text;
        for (int i = 0; i < 300000; ++i) {
            text += kind.line(rnd, words) + "\r\n";
            if (i % 3 == 0)
                mixed += kind.line(rnd, words) + "\r\n";
        }
        std::printf("real-looking Japanese: %s, 300,000 lines\n", kind.name);
        for (std::size_t n : {100, 10, 1}) {
            const std::string what = "files of " + std::to_string(n) + (n == 1 ? " line" : " lines");
            ok &= report(what.c_str(), filesOf(text, n), true);
        }
    }
    std::printf("real-looking Japanese: all three kinds mixed, 300,000 lines\n");
    for (std::size_t n : {100, 10, 1}) {
        const std::string what = "files of " + std::to_string(n) + (n == 1 ? " line" : " lines");
        ok &= report(what.c_str(), filesOf(mixed, n), true);
    }

    // The worst kind of Japanese for the rule: lead bytes E0-EF (JIS level-2 kanji,
    // the IBM extensions) start a three-byte UTF-8 sequence, and hiragana's lead 82
    // can continue it. Real text has far fewer of them.
    std::string rare;
    for (int i = 0; i < 300000; ++i) {
        for (std::size_t n = 1 + rnd.below(20); n > 0; --n) {
            if (rnd.percent(50)) {
                const std::string pair{static_cast<char>(0xE0 + rnd.below(11)),
                                       static_cast<char>(0x40 + rnd.below(0xBD))};
                if (cp932::toUtf16(pair).size() == 1)
                    rare += pair;
            } else {
                rare += rnd.pick(words.kana);
            }
        }
        rare += "\r\n";
    }
    std::printf("level-2 kanji at random with hiragana, 300,000 lines\n");
    for (std::size_t n : {100, 10, 1}) {
        const std::string what = "files of " + std::to_string(n) + (n == 1 ? " line" : " lines");
        report(what.c_str(), filesOf(rare, n), false);
    }

    std::printf("shortest texts\n");
    Tally twoBytes;
    for (unsigned a = 0; a < 0x100; ++a)
        for (unsigned b = 0; b < 0x100; ++b) {
            const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
            if (wholeCharacters(bytes))
                twoBytes.add(bytes, false);
        }
    report("every two-byte text", twoBytes, false, false);
    std::vector<std::string> characters;  // every character past ASCII, as its bytes
    for (unsigned b = 0xA1; b <= 0xDF; ++b)
        characters.push_back(std::string(1, static_cast<char>(b)));
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string text = cp932::toUtf16(pair);
            if (text.size() == 1 && cp932::isLeadByte(static_cast<unsigned char>(lead)))
                characters.push_back(pair);
        }
    Tally twoCharacters;
    for (const auto& a : characters)
        for (const auto& b : characters)
            twoCharacters.add(a + b, false);
    report("every text of two characters past ASCII", twoCharacters, false, false);

    std::printf("speed\n");
    std::string utf8;
    cp932::appendUtf8(corpus, utf8);
    volatile bool sink = false;
    const double onCp932 = bestSeconds([&] { sink = looksLikeUtf8(corpus); });
    const double onUtf8 = bestSeconds([&] { sink = looksLikeUtf8(utf8); });
    std::printf("  corpus in code page 932 (stops at the first byte UTF-8 refuses)  %8.3f ms\n", onCp932 * 1e3);
    std::printf("  corpus in UTF-8, %.1f MB (reads it all)                          %8.1f MB/s\n",
                static_cast<double>(utf8.size()) / 1e6, static_cast<double>(utf8.size()) / 1e6 / onUtf8);
    return ok ? 0 : 1;
}
