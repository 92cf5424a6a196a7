// The library's containers: an array with movable bounds, a doubly linked
// list and a hash map, iterated through positions.
#pragma once

#include "core/GException.h"
#include "core/GLimits.h"
#include "core/GString.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

class GContainer;

// A cursor into one container; false once iteration has ended.
class GPosition {
public:
  GPosition() = default;
  GPosition(const GContainer* cont, int index, void* node) : cont(cont), index(index), node(node) {}
  explicit operator bool() const { return cont != nullptr; }
  bool operator!() const { return cont == nullptr; }
  GPosition& operator++();
  GPosition& operator--();

  const GContainer* cont = nullptr;
  // The subscript in a GArray, the bucket number in a GMap and 0 in a GList; the last two find the
  // element through node.
  int index = 0;
  void* node = nullptr;
};

// Common iteration interface. A step is a virtual call that rewrites the position in place, and a
// container ends a walk by storing a default GPosition, which tests false.
class GContainer {
public:
  virtual ~GContainer() = default;
  virtual int size() const = 0;
  virtual void firstpos(GPosition& pos) const = 0;
  virtual void lastpos(GPosition& pos) const = 0;
  virtual void nextpos(GPosition& pos) const = 0;
  virtual void prevpos(GPosition& pos) const = 0;
  // Overrides of the one-argument form hide this overload, which is why the containers bring it
  // back with using declarations.
  GPosition firstpos() const {
    GPosition pos;
    firstpos(pos);
    return pos;
  }
  GPosition lastpos() const {
    GPosition pos;
    lastpos(pos);
    return pos;
  }
  // Address of the element at pos, or null for an invalid position or one of
  // another container.
  virtual void* get(const GPosition& pos) = 0;
  const void* get(const GPosition& pos) const { return const_cast<GContainer*>(this)->get(pos); }
  bool isempty() const { return size() == 0; }
};

// Defined after GContainer because the call needs the complete class. An ended position stays
// ended instead of wrapping round to the start.
inline GPosition& GPosition::operator++() {
  if (cont) cont->nextpos(*this);
  return *this;
}

inline GPosition& GPosition::operator--() {
  if (cont) cont->prevpos(*this);
  return *this;
}

// Map-key hashes: integers hash to their value, strings by GString::hash.
inline unsigned hash(int key) {
  // Negative keys wrap to large unsigned values, so the modulo in GMap cannot give a negative
  // bucket: with 32 bits, -1 becomes 4294967295, which falls in bucket 0 of 17.
  return static_cast<unsigned>(key);
}
inline unsigned hash(unsigned key) {
  return key;
}
inline unsigned hash(long key) {
  return static_cast<unsigned>(key);
}
inline unsigned hash(const void* key) {
  return static_cast<unsigned>(reinterpret_cast<unsigned long>(key) >> 4);
}

// ---------------------------------------------------------------- GArray

template <class T> class GArray : public GContainer {
public:
  GArray() = default;
  explicit GArray(int hi) { resize(0, hi); }
  GArray(int lo, int hi) { resize(lo, hi); }
  GArray(const GArray& other) { *this = other; }
  GArray& operator=(const GArray& other) {
    if (this == &other) return *this;
    // Drops the old elements and storage first; an empty source therefore leaves the bounds 0 to
    // -1 whatever its own were.
    resize(0, -1);
    if (other.size() > 0) {
      resize(other.lobound, other.hibound);
      for (int i = lobound; i <= hibound; ++i) (*this)[i] = other[i];
    }
    return *this;
  }
  ~GArray() override { resize(0, -1); }

  int size() const override { return hibound - lobound + 1; }
  int lbound() const { return lobound; }
  int hbound() const { return hibound; }
  void resize(int hi) { resize(0, hi); }
  void resize(int lo, int hi);
  // Extends the bounds so that they include n.
  void touch(int n) {
    // An empty array starts at n alone rather than at 0: touch(5) gives bounds 5 to 5, and a later
    // touch(3) extends them to 3 to 5.
    if (size() <= 0)
      resize(n, n);
    else if (n < lobound)
      resize(n, hibound);
    else if (n > hibound)
      resize(lobound, n);
  }
  void empty() { resize(0, -1); }

  T& operator[](int n) {
    if (n < lobound || n > hibound) G_THROW_KIND(Internal, "Illegal GArray subscript");
    return data[n - minlo];
  }
  const T& operator[](int n) const { return const_cast<GArray*>(this)->operator[](n); }
  T& operator[](const GPosition& pos) { return (*this)[checked_index(pos)]; }
  const T& operator[](const GPosition& pos) const { return (*this)[checked_index(pos)]; }
  // Raw storage of the elements from lbound() on (null when empty).
  T* begin_ptr() { return size() > 0 ? data + (lobound - minlo) : nullptr; }
  const T* begin_ptr() const { return size() > 0 ? data + (lobound - minlo) : nullptr; }
  int allocated_low() const { return minlo; }
  int allocated_high() const { return maxhi; }

  using GContainer::firstpos;
  using GContainer::lastpos;
  void firstpos(GPosition& pos) const override {
    pos = size() > 0 ? GPosition(this, lobound, nullptr) : GPosition();
  }
  void lastpos(GPosition& pos) const override {
    pos = size() > 0 ? GPosition(this, hibound, nullptr) : GPosition();
  }
  void nextpos(GPosition& pos) const override {
    if (pos.cont != this || ++pos.index > hibound) pos = GPosition();
  }
  void prevpos(GPosition& pos) const override {
    if (pos.cont != this || --pos.index < lobound) pos = GPosition();
  }
  void* get(const GPosition& pos) override {
    if (pos.cont != this || pos.index < lobound || pos.index > hibound) return nullptr;
    return &data[pos.index - minlo];
  }

private:
  T* data = nullptr;
  // Allocated span; element n sits at data[n - minlo]. The live bounds below lie within it, and
  // slots outside the live bounds hold no constructed object.
  int minlo = 0, maxhi = -1;
  int lobound = 0, hibound = -1;

  int checked_index(const GPosition& pos) const {
    if (pos.cont != this) G_THROW_KIND(Internal, "Illegal GArray subscript");
    return pos.index;
  }
  // Storage is raw memory, so element lifetimes are run by hand; a range with from above to does
  // nothing.
  void destroy_range(int from, int to) {
    for (int i = from; i <= to; ++i) data[i - minlo].~T();
  }
  void construct_range(int from, int to) {
    for (int i = from; i <= to; ++i) new (&data[i - minlo]) T();
  }
};

template <class T> void GArray<T>::resize(int lo, int hi) {
  long long nsize = static_cast<long long>(hi) - lo + 1;
  // An empty array is requested with hi = lo - 1; anything lower throws. The 64-bit arithmetic
  // keeps extreme bounds from overflowing.
  if (nsize < 0) G_THROW("Invalid low and high bounds in GArray resize");
  if (nsize == 0) {
    if (data) destroy_range(lobound, hibound);
    std::free(data);
    data = nullptr;
    // Leaves maxhi one below minlo, the mark by which the next growth knows that there is no span
    // to extend and starts at lo.
    minlo = lobound = lo;
    maxhi = hibound = hi;
    return;
  }
  if (lo >= minlo && hi <= maxhi) {
    // The storage suffices: only construct and destroy at both ends.
    if (size() <= 0) {
      construct_range(lo, hi);
    } else {
      construct_range(lo, lobound - 1);
      destroy_range(lobound, lo - 1);
      for (int i = hi; i > hibound; --i) new (&data[i - minlo]) T();
      for (int i = hibound; i > hi; --i) data[i - minlo].~T();
    }
    lobound = lo;
    hibound = hi;
    return;
  }
  // Grow: double the span, by at least 8 and at most 32768 elements a step.
  long long nminlo = minlo, nmaxhi = maxhi;
  if (maxhi < minlo) nminlo = nmaxhi = lo;
  // Steps are added until the span covers the request, so the spare room goes on the side that
  // grew. From empty, resize(0, 20) moves the high end through 0, 8, 16 and 32 and allocates 33
  // slots.
  auto step = [&] {
    long long span = nmaxhi - nminlo;
    return span < 8 ? 8LL : (span > 0x8000 ? 0x8000LL : span);
  };
  while (nminlo > lo) nminlo -= step();
  while (nmaxhi < hi) nmaxhi += step();
  long long count = nmaxhi - nminlo + 1;
  g_check_allocation(count * static_cast<long long>(sizeof(T)));
  T* fresh = static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
  if (!fresh) throw GOutOfMemory(G_FILE, __LINE__);
  // Overlap of old and new bounds: growing from 0..9 to 5..20 copies elements 5 to 9 and
  // default-constructs 10 to 20.
  int keeplo = lobound > lo ? lobound : lo;
  int keephi = hibound < hi ? hibound : hi;
  int built = 0;
  try {
    // Copies are built while the old array is still intact; built counts finished constructors, so
    // a throwing one leaves an exact range to undo.
    for (int i = lo; i <= hi; ++i, ++built) {
      T* slot = &fresh[i - nminlo];
      if (i >= keeplo && i <= keephi && size() > 0)
        new (slot) T(data[i - minlo]);
      else
        new (slot) T();
    }
  } catch (...) {
    // Destroys just the finished elements, frees the new block and rethrows, which leaves the
    // array as it was before the call.
    for (int i = lo; i < lo + built; ++i) fresh[i - nminlo].~T();
    std::free(fresh);
    throw;
  }
  if (data) destroy_range(lobound, hibound);
  std::free(data);
  data = fresh;
  minlo = static_cast<int>(nminlo);
  maxhi = static_cast<int>(nmaxhi);
  lobound = lo;
  hibound = hi;
}

// ---------------------------------------------------------------- GList

template <class T> class GList : public GContainer {
  // Links without a value, so that the list head can be a Link and T needs no default constructor.
  struct Link {
    Link* next;
    Link* prev;
  };
  struct Node : Link {
    explicit Node(const T& v) : val(v) {}
    T val;
  };

public:
  // The head is a sentinel in a ring: in an empty list it points to itself, and no insertion or
  // removal has to treat the ends specially.
  GList() { head.next = head.prev = &head; }
  // Delegates first so that the ring exists before operator= empties it; the object then counts as
  // constructed, so its destructor runs if a copy throws.
  GList(const GList& other) : GList() { *this = other; }
  GList& operator=(const GList& other) {
    if (this == &other) return *this;
    empty();
    for (GPosition pos = other.firstpos(); pos; ++pos) append(other[pos]);
    return *this;
  }
  ~GList() override { empty(); }

  int size() const override { return nelem; }
  void append(const T& val) { link_before(&head, new Node(val)); }
  void prepend(const T& val) { link_before(head.next, new Node(val)); }
  // Inserts before the element at pos ("Illegal GList subscript" when pos does
  // not designate an element of this list).
  void insert_before(const GPosition& pos, const T& val) {
    Node* where = checked_node(pos); // check before allocating
    link_before(where, new Node(val));
  }
  // Removes the element at pos; pos becomes invalid.
  void del(GPosition& pos) {
    Node* n = checked_node(pos);
    n->prev->next = n->next;
    n->next->prev = n->prev;
    --nelem;
    delete n;
    // Only this position is reset; other copies of it still point at the deleted node and must not
    // be used.
    pos = GPosition();
  }
  void empty() {
    for (Link* l = head.next; l != &head;) {
      Link* next = l->next;
      delete static_cast<Node*>(l);
      l = next;
    }
    head.next = head.prev = &head;
    nelem = 0;
  }
  // The position of the first element equal to val, or an invalid one.
  GPosition contains(const T& val) const {
    for (GPosition pos = firstpos(); pos; ++pos)
      if ((*this)[pos] == val) return pos;
    return GPosition();
  }

  T& operator[](const GPosition& pos) { return checked_node(pos)->val; }
  const T& operator[](const GPosition& pos) const {
    return const_cast<GList*>(this)->checked_node(pos)->val;
  }

  using GContainer::firstpos;
  using GContainer::lastpos;
  void firstpos(GPosition& pos) const override { pos = at(head.next); }
  void lastpos(GPosition& pos) const override { pos = at(head.prev); }
  void nextpos(GPosition& pos) const override {
    pos = pos.cont == this ? at(static_cast<Link*>(pos.node)->next) : GPosition();
  }
  void prevpos(GPosition& pos) const override {
    pos = pos.cont == this ? at(static_cast<Link*>(pos.node)->prev) : GPosition();
  }
  void* get(const GPosition& pos) override {
    if (pos.cont != this || !pos.node || pos.node == &head) return nullptr;
    return &static_cast<Node*>(static_cast<Link*>(pos.node))->val;
  }

private:
  Link head;
  int nelem = 0;

  // Turns the sentinel into an ended position, which makes both directions stop and gives an empty
  // list no first element.
  GPosition at(Link* l) const { return l == &head ? GPosition() : GPosition(this, 0, l); }
  Node* checked_node(const GPosition& pos) {
    if (pos.cont != this || !pos.node || pos.node == &head)
      G_THROW_KIND(Internal, "Illegal GList subscript");
    return static_cast<Node*>(static_cast<Link*>(pos.node));
  }
  void link_before(Link* where, Node* n) {
    n->next = where;
    n->prev = where->prev;
    where->prev->next = n;
    where->prev = n;
    ++nelem;
  }
};

// ---------------------------------------------------------------- GMap

template <class K, class V> class GMap : public GContainer {
  // Chain entry. pprev holds the address of the pointer that leads here, a bucket slot or the
  // previous node's next, so unlinking needs neither the bucket number nor a search.
  struct Node {
    // val() value-initialises, so a new entry of a number or pointer type starts at zero.
    Node(const K& k, unsigned h) : hash(h), key(k), val() {}
    Node* next = nullptr;
    Node** pprev = nullptr;
    unsigned hash;
    K key;
    V val;
  };

public:
  GMap() { buckets = alloc_buckets(nbuckets); }
  GMap(const GMap& other) : GMap() { *this = other; }
  GMap& operator=(const GMap& other) {
    if (this == &other) return *this;
    empty();
    for (GPosition pos = other.firstpos(); pos; ++pos) (*this)[other.key(pos)] = other[pos];
    return *this;
  }
  ~GMap() override {
    empty();
    std::free(buckets);
  }

  int size() const override { return nelem; }
  int bucket_count() const { return nbuckets; }

  GPosition contains(const K& key) const {
    // The full stored hash is compared before the key, so entries that merely share a bucket are
    // passed over without a key comparison.
    unsigned h = hash(key);
    int b = static_cast<int>(h % static_cast<unsigned>(nbuckets));
    for (Node* n = buckets[b]; n; n = n->next)
      if (n->hash == h && n->key == key) return GPosition(this, b, n);
    return GPosition();
  }
  // Finds the entry or inserts one with a default value.
  V& operator[](const K& key) {
    // Even a read through this operator inserts the key when it is absent; contains() tests
    // without inserting.
    if (GPosition pos = contains(key)) return node(pos)->val;
    return insert(key)->val;
  }
  const V& operator[](const K& key) const {
    GPosition pos = contains(key);
    if (!pos) G_THROW("Cannot create key into const GMap");
    return node(pos)->val;
  }
  V& operator[](const GPosition& pos) { return checked_node(pos)->val; }
  const V& operator[](const GPosition& pos) const {
    return const_cast<GMap*>(this)->checked_node(pos)->val;
  }
  const K& key(const GPosition& pos) const {
    return const_cast<GMap*>(this)->checked_node(pos)->key;
  }

  void del(const K& key) {
    GPosition pos = contains(key);
    if (pos) del(pos);
  }
  void del(GPosition& pos) {
    Node* n = checked_node(pos);
    *n->pprev = n->next;
    // The successor must now name the pointer that leads to it, or its own later removal would
    // write into the deleted node.
    if (n->next) n->next->pprev = n->pprev;
    --nelem;
    delete n;
    pos = GPosition();
  }
  void empty() {
    for (int b = 0; b < nbuckets; ++b) {
      for (Node* n = buckets[b]; n;) {
        Node* next = n->next;
        delete n;
        n = next;
      }
      buckets[b] = nullptr;
    }
    nelem = 0;
  }

  using GContainer::firstpos;
  using GContainer::lastpos;
  void firstpos(GPosition& pos) const override { pos = from_bucket(0); }
  void lastpos(GPosition&) const override { G_THROW("GMap does not support backward iteration"); }
  void nextpos(GPosition& pos) const override {
    if (pos.cont != this || !pos.node) {
      pos = GPosition();
      return;
    }
    Node* n = static_cast<Node*>(pos.node)->next;
    // Finishes the chain, then searches from the next bucket on. The order is that of the buckets,
    // not of insertion.
    pos = n ? GPosition(this, pos.index, n) : from_bucket(pos.index + 1);
  }
  void prevpos(GPosition&) const override { G_THROW("GMap does not support backward iteration"); }
  void* get(const GPosition& pos) override {
    if (pos.cont != this || !pos.node) return nullptr;
    return &static_cast<Node*>(pos.node)->val;
  }

private:
  int nbuckets = 17;
  int nelem = 0;
  Node** buckets = nullptr;

  static Node** alloc_buckets(int n) {
    Node** b = static_cast<Node**>(std::calloc(static_cast<size_t>(n), sizeof(Node*)));
    if (!b) throw GOutOfMemory(G_FILE, __LINE__);
    return b;
  }
  static Node* node(const GPosition& pos) { return static_cast<Node*>(pos.node); }
  Node* checked_node(const GPosition& pos) {
    if (pos.cont != this || !pos.node) G_THROW_KIND(Internal, "Illegal GMap subscript");
    return static_cast<Node*>(pos.node);
  }
  GPosition from_bucket(int b) const {
    for (; b < nbuckets; ++b)
      if (buckets[b]) return GPosition(this, b, buckets[b]);
    return GPosition();
  }
  void link(Node* n) {
    // Pushes at the front of the chain and uses the stored hash, so rehash need not hash keys
    // again. Counting the entry is left to the caller.
    int b = static_cast<int>(n->hash % static_cast<unsigned>(nbuckets));
    n->next = buckets[b];
    if (n->next) n->next->pprev = &n->next;
    n->pprev = &buckets[b];
    buckets[b] = n;
  }
  // Relinks the existing nodes, so references to values stay valid, but bucket numbers in
  // positions taken earlier belong to the old table. Do not insert new keys during a walk.
  void rehash(int count) {
    Node** old = buckets;
    int oldcount = nbuckets;
    // If this allocation throws, the map still has its old table and count.
    buckets = alloc_buckets(count);
    nbuckets = count;
    for (int b = 0; b < oldcount; ++b) {
      for (Node* n = old[b]; n;) {
        // link() overwrites n->next, so the rest of the old chain is saved first.
        Node* next = n->next;
        link(n);
        n = next;
      }
    }
    std::free(old);
  }
  Node* insert(const K& key) {
    // Grows once there are more than 1.5 entries per bucket: with 17 buckets, 12 entries make 34 <
    // 36, so the thirteenth insertion first goes to 33 buckets.
    if (2 * nbuckets < 3 * nelem) rehash(2 * nbuckets - 1);
    Node* n = new Node(key, hash(key));
    link(n);
    ++nelem;
    return n;
  }
};
