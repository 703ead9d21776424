# SPDX-License-Identifier: MIT
# csbcast: its command line, its documents of the ADM fixtures and its
# refusals (the documents checked against the format's JSON Schema and
# against keelread's: tests/clients).

golden(csb_usage PROG csbcast INPUT none ARGS -h)
golden(csb_template PROG csbcast INPUT none ARGS -t)
# The template as printed, not yet filled in.
golden(csb_template_unfilled PROG csbcast INPUT adm_sample STATUS 1 DIR ${EXPECTED} ARGS -m csb_template.out)
golden(csb_no_vessel PROG csbcast INPUT adm_sample STATUS 1)
golden(csb_vessel_missing PROG csbcast INPUT adm_sample STATUS 1 DIR ${DATA} ARGS -m no_such_vessel.json)
golden(csb_argument PROG csbcast INPUT adm_sample STATUS 1 DIR ${DATA} ARGS -m vessel.json TRACK.ADM)
golden(csb_unknown_option PROG csbcast INPUT adm_sample STATUS 1 DIR ${DATA} ARGS -x -m vessel.json)
golden(csb_archive PROG csbcast INPUT sample STATUS 1 DIR ${DATA} ARGS -m vessel.json)
golden(csb_not_adm PROG csbcast INPUT bad_magic STATUS 1 DIR ${DATA} ARGS -m vessel.json)
golden(csb_short PROG csbcast INPUT adm_short STATUS 1 DIR ${DATA} ARGS -m vessel.json)
golden(csb_empty PROG csbcast INPUT empty STATUS 1 DIR ${DATA} ARGS -m vessel.json)
golden(csb_pipe PROG csbcast INPUT pipe PIPE adm_sample STATUS 1 DIR ${DATA} ARGS -m vessel.json)
# The least vessel file: the trusted node's required fields only.
golden(csb_least PROG csbcast INPUT adm_sample EXT geojson DIR ${DATA} ARGS -m vessel_least.json)

# The documents of the ADM fixtures, with the whole vessel file; a file
# without a sounding is refused.
foreach(src adm_sample adm_csb adm_edges adm_fields adm_name adm_cut_points adm_hundred)
  golden(${src}~csb PROG csbcast INPUT ${src} EXT geojson DIR ${DATA} ARGS -m vessel.json)
endforeach()
foreach(src adm_count_no_offset adm_no_fields adm_cut_tables adm_cut_descriptor)
  golden(${src}~csb PROG csbcast INPUT ${src} EXT geojson STATUS 1 DIR ${DATA} ARGS -m vessel.json)
endforeach()
