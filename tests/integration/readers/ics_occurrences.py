#!/usr/bin/env python3
"""Reads an iCalendar document with nothing of ours and prints every occurrence it describes as JSON.

Python's icalendar parses it; dateutil expands each rule (less EXDATE, with RECURRENCE-ID overrides);
wall-clock times become UTC through the document's own VTIMEZONE, which must agree with pytz's zone of
the same name. Prints {"calname": ..., "events": n, "occurrences": [{"uid", "start", "end", "summary",
"description"}, ...]} sorted by start, times as "YYYY-MM-DDTHH:MM:SSZ". Usage: ics_occurrences.py < doc
"""
import datetime
import json
import sys

import pytz
from dateutil.rrule import rrulestr
from icalendar import Calendar

UTC = pytz.utc


class DocumentZone:
    """A zone as its VTIMEZONE states it: each change of offset (up to 2100) as a UTC instant."""

    def __init__(self, vtz):
        self.changes = []  # (UTC instant, offset before, offset from then on), naive datetimes
        for sub in vtz.subcomponents:
            before, after = sub['TZOFFSETFROM'].td, sub['TZOFFSETTO'].td
            first = sub['DTSTART'].dt.replace(tzinfo=None)
            starts = [first]
            if 'RRULE' in sub:
                rule = sub['RRULE'].copy()
                if 'UNTIL' in rule:  # UTC, as the standard wants it here
                    rule['UNTIL'] = [rule['UNTIL'][0].replace(tzinfo=None) + before]
                starts = list(rrulestr(rule.to_ical().decode(), dtstart=first, cache=False)
                              .between(first, datetime.datetime(2100, 1, 1), inc=True))
            rdates = sub.get('RDATE', [])
            for r in rdates if isinstance(rdates, list) else [rdates]:
                starts += [d.dt.replace(tzinfo=None) for d in r.dts]
            self.changes += [(local - before, before, after) for local in starts]
        self.changes.sort()
        self.offsets = {after for _, _, after in self.changes} | {before for _, before, _ in self.changes}

    def offset_at(self, utc):
        current = self.changes[0][1] if self.changes else datetime.timedelta(0)
        for at, _, after in self.changes:
            if at > utc:
                break
            current = after
        return current

    def to_utc(self, naive):
        """A wall-clock time as UTC; of two (when clocks go back) the standard one, as pytz chooses."""
        for offset in sorted(self.offsets):
            if self.offset_at(naive - offset) == offset:
                return (naive - offset).replace(tzinfo=UTC)
        raise SystemExit('%s does not exist in the zone' % naive)


def zones_of(cal):
    return {str(vtz['TZID']): DocumentZone(vtz) for vtz in cal.walk('VTIMEZONE')}


def wall(prop):
    """The wall-clock time of a date-time property and the TZID it names."""
    dt = prop.dt
    return dt.replace(tzinfo=None), prop.params.get('TZID')


def instant(naive, tzid, zones):
    """A wall-clock time of the zone as UTC, read through the VTIMEZONE and checked against pytz."""
    ours = zones[tzid].to_utc(naive)
    theirs = pytz.timezone(tzid).localize(naive).astimezone(UTC)
    if ours != theirs:
        raise SystemExit('VTIMEZONE %s gives %s for %s, pytz %s' % (tzid, ours, naive, theirs))
    return ours


def stamp(dt):
    return dt.strftime('%Y-%m-%dT%H:%M:%SZ')


def occurrence(ev, start, end):
    return {'uid': str(ev['UID']), 'start': start, 'end': end,
            'summary': str(ev.get('SUMMARY', '')), 'description': str(ev.get('DESCRIPTION', ''))}


def times(ev, zones):
    """The UTC start and end of an event as it stands (no DTEND: it ends as it starts)."""
    start = instant(*wall(ev['DTSTART']), zones)
    return start, instant(*wall(ev['DTEND']), zones) if 'DTEND' in ev else start


def expand(master, zones):
    """The wall-clock starts of a recurring event, skipped dates left out."""
    naive, tzid = wall(master['DTSTART'])
    rule = master['RRULE'].copy()
    if 'UNTIL' in rule:
        until = rule['UNTIL'][0]
        until_utc = until.astimezone(UTC).replace(tzinfo=None)
        rule['UNTIL'] = [until_utc + zones[tzid].offset_at(until_utc)]
    starts = list(rrulestr(rule.to_ical().decode(), dtstart=naive, cache=False)[:5000])
    skipped = set()
    exdates = master.get('EXDATE', [])
    for ex in exdates if isinstance(exdates, list) else [exdates]:
        for d in ex.dts:
            skipped.add(d.dt.replace(tzinfo=None))
    return [s for s in starts if s not in skipped], tzid


def main():
    cal = Calendar.from_ical(sys.stdin.buffer.read())
    zones = zones_of(cal)
    events = list(cal.walk('VEVENT'))
    overrides = {}
    for ev in events:
        if 'RECURRENCE-ID' in ev:
            naive, tzid = wall(ev['RECURRENCE-ID'])
            overrides[(str(ev['UID']), instant(naive, tzid, zones))] = ev
    out = []
    for ev in events:
        if 'RECURRENCE-ID' in ev:
            continue
        if 'RRULE' not in ev:
            out.append(occurrence(ev, *times(ev, zones)))
            continue
        starts, tzid = expand(ev, zones)
        first = wall(ev['DTSTART'])[0]
        length = wall(ev['DTEND'])[0] - first if 'DTEND' in ev else datetime.timedelta(0)
        for s in starts:
            at = instant(s, tzid, zones)
            changed = overrides.pop((str(ev['UID']), at), None)
            if changed is not None:
                out.append(occurrence(changed, *times(changed, zones)))
            else:
                out.append(occurrence(ev, at, instant(s + length, tzid, zones)))
    if overrides:
        raise SystemExit('RECURRENCE-ID of no occurrence: %s' % sorted(str(k) for k in overrides))
    out.sort(key=lambda o: (o['start'], o['uid']))
    for o in out:
        o['start'], o['end'] = stamp(o['start']), stamp(o['end'])
    json.dump({'calname': str(cal.get('X-WR-CALNAME', '')), 'events': len(events), 'occurrences': out},
              sys.stdout, ensure_ascii=False)


if __name__ == '__main__':
    main()
