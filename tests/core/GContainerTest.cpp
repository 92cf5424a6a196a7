/*
 * Checks the three containers GArray, GList and GMap through their public methods: how storage
 * grows, which elements survive a change, how positions move, and the exact text of their
 * exceptions. message_of turns a thrown GException into a string, so that errors are compared like
 * any other value. Counted keeps a running total of live objects, from which the lifetime test
 * sees whether elements are constructed and destroyed in step. Each test builds its own
 * containers; the total in Counted is the only state outside them.
 */
#include "core/GContainer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Only a GException is turned into text; any other type escapes and fails the test. The fallback
// text differs from every expected message, so a missing exception shows up as a mismatch.
template <class F> std::string message_of(F f) {
  try {
    f();
  } catch (const GException& ex) {
    return ex.get_message();
  }
  return "no exception";
}

// Counts live objects so that construction and destruction can be checked.
struct Counted {
  static int live;
  int value = 0;
  Counted() { ++live; }
  // Declaring this copy constructor suppresses the implicit move constructor, so elements moved to
  // new storage are counted as well.
  Counted(const Counted& o) : value(o.value) { ++live; }
  // Assignment creates no object, so the default is right and live stays as it is.
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
};
int Counted::live = 0;

} // namespace

TEST(GArray, GrowthAndShrinkRules) {
  GArray<int> a;
  // Bounds are inclusive, so this asks for six elements; one step of 8 from 0 already covers index
  // 5.
  a.resize(0, 5);
  EXPECT_EQ(a.allocated_low(), 0);
  EXPECT_EQ(a.allocated_high(), 8);
  a.resize(0, 0);
  EXPECT_EQ(a.allocated_high(), 8); // shrinking keeps the allocation
  EXPECT_EQ(a.size(), 1);
  // A high bound one below the low one is the valid way to ask for an empty array, and it releases
  // the storage. A gap any wider, as in resize(3, 1), is refused.
  a.resize(0, -1);
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.begin_ptr(), nullptr);
  EXPECT_EQ(message_of([&] { a.resize(3, 1); }), "Invalid low and high bounds in GArray resize");
}

TEST(GArray, GrowthStepIsTheSpanClampedTo8And32768) {
  GArray<char> a;
  a.resize(0, 100);
  // 0 -> 8 -> 16 -> 32 -> 64 -> 128
  EXPECT_EQ(a.allocated_high(), 128);
  GArray<char> b;
  b.resize(0, 100000);
  EXPECT_GE(b.allocated_high(), 100000);
  // From a span of 0x8000 on, the step stops doubling: 32768, 65536, 98304, 131072. The excess
  // over the requested bound can therefore not pass one such step.
  EXPECT_LT(b.allocated_high(), 100000 + 0x8000 + 1);
  GArray<char> c;
  c.resize(-20, 0); // starts at -20 and grows upward: -12, -4, 12
  EXPECT_EQ(c.allocated_low(), -20);
  EXPECT_EQ(c.allocated_high(), 12);
  c.resize(-30, 0); // lowered by the span, 32
  EXPECT_EQ(c.allocated_low(), -52);
}

TEST(GArray, KeepsElementsAcrossMovesOfTheBounds) {
  GArray<int> a(0, 3);
  for (int i = 0; i <= 3; ++i) a[i] = i * 10;
  // Grows at both ends. Indices keep their elements, and the new ones start at zero.
  a.resize(-2, 40);
  EXPECT_EQ(a[-2], 0);
  EXPECT_EQ(a[3], 30);
  EXPECT_EQ(a[40], 0);
  a.resize(2, 3);
  EXPECT_EQ(a[2], 20);
  EXPECT_EQ(message_of([&] { (void)a[1]; }), "Illegal GArray subscript");
  EXPECT_EQ(message_of([&] { (void)a[4]; }), "Illegal GArray subscript");
}

TEST(GArray, ConstructsAndDestroysElementsExactly) {
  {
    GArray<Counted> a(0, 9);
    EXPECT_EQ(Counted::live, 10);
    a[4].value = 7;
    // Destroys 0 to 2, keeps 3 to 9 and constructs 10 to 20: 10 - 3 + 11 = 18.
    a.resize(3, 20);
    EXPECT_EQ(Counted::live, 18);
    EXPECT_EQ(a[4].value, 7);
    a.resize(4, 5);
    EXPECT_EQ(Counted::live, 2);
  }
  // Checked outside the block, once the array's destructor has run.
  EXPECT_EQ(Counted::live, 0);
}

TEST(GArray, PositionsIterateBothWays) {
  GArray<int> a(2, 4);
  std::string fw, bw;
  // A position turns false once it steps past either end, which is what stops both loops.
  for (GPosition p = a.firstpos(); p; ++p) fw += std::to_string(p.index);
  for (GPosition p = a.lastpos(); p; --p) bw += std::to_string(p.index);
  EXPECT_EQ(fw, "234");
  EXPECT_EQ(bw, "432");
  EXPECT_FALSE(GArray<int>().firstpos());
}

TEST(GList, AppendInsertRemoveIterate) {
  GList<int> l;
  EXPECT_FALSE(l.firstpos());
  for (int i = 1; i <= 3; ++i) l.append(i);
  // The position stays with its element: after the insertion before it, it still refers to 2, and
  // del then removes that 2 and clears the position.
  GPosition second = l.firstpos();
  ++second;
  l.insert_before(second, 9);
  std::string s;
  for (GPosition p = l.firstpos(); p; ++p) s += std::to_string(l[p]);
  EXPECT_EQ(s, "1923");
  l.del(second);
  EXPECT_FALSE(second);
  s.clear();
  for (GPosition p = l.lastpos(); p; --p) s += std::to_string(l[p]);
  EXPECT_EQ(s, "391");
  EXPECT_EQ(l.size(), 3);

  GList<int> other;
  other.append(5);
  // A position of another list is valid in itself but not for l: insert_before throws, get returns
  // null and nextpos clears it.
  GPosition foreign = other.firstpos();
  EXPECT_EQ(message_of([&] { l.insert_before(foreign, 1); }), "Illegal GList subscript");
  EXPECT_EQ(message_of([&] { (void)l[GPosition()]; }), "Illegal GList subscript");
  EXPECT_EQ(l.get(foreign), nullptr);
  l.nextpos(foreign);
  EXPECT_FALSE(foreign);
}

TEST(GMap, RehashesWhenChainsPassTwoThirds) {
  GMap<int, int> m;
  EXPECT_EQ(m.bucket_count(), 17);
  for (int i = 0; i < 12; ++i) m[i] = i;
  EXPECT_EQ(m.bucket_count(), 17); // 11 keys present when the 12th came
  m[12] = 12;                      // 2 * 17 < 3 * 12: rehash first
  EXPECT_EQ(m.bucket_count(), 33);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(m[i], i);
  // With 86 keys present, 2 * 129 is 258 and so is 3 * 86, so the last insertion here does not
  // rehash. The next one finds 87 keys, and 258 < 261 makes the table grow.
  for (int i = 13; i < 87; ++i) m[i] = i;
  EXPECT_EQ(m.bucket_count(), 129);
  m[87] = 87;
  EXPECT_EQ(m.bucket_count(), 257);
}

TEST(GMap, LookupIterationAndRemoval) {
  GMap<GString, int> m;
  m["one"] = 1;
  m["two"] = 2;
  m["three"] = 3;
  EXPECT_TRUE(m.contains("two"));
  EXPECT_FALSE(m.contains("Two"));
  // Iteration follows the buckets and not the order of insertion, so the keys are gathered in a
  // set before comparing.
  std::set<std::string> keys;
  for (GPosition p = m.firstpos(); p; ++p) keys.insert(std::string(m.key(p)));
  EXPECT_EQ(keys, (std::set<std::string>{"one", "two", "three"}));
  m.del("two");
  EXPECT_EQ(m.size(), 2);
  // contains returns a position that works as a truth value and can also be passed to del.
  GPosition p = m.contains("one");
  m.del(p);
  EXPECT_EQ(m.size(), 1);

  // Through a const reference a lookup cannot insert, so a missing key throws instead of being
  // created.
  const GMap<GString, int>& cm = m;
  EXPECT_EQ(cm["three"], 3);
  EXPECT_EQ(message_of([&] { (void)cm["none"]; }), "Cannot create key into const GMap");
  EXPECT_EQ(message_of([&] { (void)m[GPosition()]; }), "Illegal GMap subscript");
  EXPECT_EQ(message_of([&] { (void)m.lastpos(); }), "GMap does not support backward iteration");
  GPosition q = m.firstpos();
  EXPECT_EQ(message_of([&] { m.prevpos(q); }), "GMap does not support backward iteration");
  EXPECT_FALSE((GMap<int, int>().firstpos()));
}
