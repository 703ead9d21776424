# SPDX-License-Identifier: MIT
# Command-line cases of keelread.
golden(kr_usage PROG keelread INPUT none ARGS -h)
golden(kr_gpx PROG keelread INPUT adm_sample STATUS 1 ARGS -f gpx)
golden(kr_unknown_format PROG keelread INPUT adm_sample OUT adm_sample~osm.osm ARGS -f kml)
golden(kr_upper_case PROG keelread INPUT adm_sample OUT adm_sample~csv.csv ARGS -f osm -f CSV)
golden(kr_empty PROG keelread INPUT empty STATUS 1)
golden(kr_pipe PROG keelread INPUT pipe PIPE adm_sample ERR kr_empty.err STATUS 1)
golden(kr_short PROG keelread INPUT adm_short STATUS 1)

foreach(src adm_sample adm_edges adm_fields adm_count_no_offset adm_no_fields adm_name adm_cut_points adm_cut_tables
            adm_cut_descriptor adm_hundred)
  golden(${src}~csv PROG keelread INPUT ${src} EXT csv ARGS -f csv)
  # What is left out is said alike in both formats.
  golden(${src}~osm PROG keelread INPUT ${src} EXT osm ERR ${src}~csv.err)
endforeach()
